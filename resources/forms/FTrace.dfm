object FTrace: TFTrace
  Caption = 'Trace'
  BorderStyle = bsSingle
  Color = clBlack
  Font.Name = 'Terminal'
  Font.Height = -10
  Font.Color = clSilver
  object Affichage: TPaintBox
    Align = alClient
    OnPaint = AffichagePaint
    OnClick = AffichageClick
  end
  object TmUpdate: TTimer
    Interval = 200
    OnTimer = TmUpdateTimer
  end
end
