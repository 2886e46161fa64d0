object FMemo: TFMemo
  BorderStyle = bsDialog
  Position = poScreenCenter
  ClientWidth = 706
  ClientHeight = 501
  object Memo: TMemo
    Left = 0
    Top = 0
    Width = 706
    Height = 456
    Align = alTop
    ReadOnly = True
    WordWrap = False
    ScrollBars = ssBoth
  end
  object btEnregistrer: TButton
    Left = 246
    Top = 466
    Width = 100
    Height = 25
    Caption = 'Enregi&strer'
    OnClick = btEnregistrerClick
  end
  object btFermer: TButton
    Left = 360
    Top = 466
    Width = 100
    Height = 25
    Caption = '&Fermer'
    Cancel = True
    OnClick = bbQuitterClick
  end
  object dgEnregistrer: TSaveDialog
    DefaultExt = 'txt'
    Filter = 'Fichiers textes (*.txt)|*.txt'
  end
end
