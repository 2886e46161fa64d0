object FGraphCapture: TFGraphCapture
  BorderStyle = bsSingle
  BorderIcons = [biSystemMenu]
  Caption = 'Capture'
  Position = poScreenCenter
  ClientWidth = 420
  ClientHeight = 290
  object lbRecus: TLabel
    Left = 10
    Top = 12
    Width = 50
    Height = 16
    Caption = 'Re'#231'us'
  end
  object PnRecus: TPanel
    Left = 66
    Top = 8
    Width = 100
    Height = 24
    Color = clLime
    Caption = '0'
    BevelOuter = bvLowered
  end
  object lbErreurs: TLabel
    Left = 200
    Top = 12
    Width = 60
    Height = 16
    Caption = 'Erreurs'
  end
  object PnErreurs: TPanel
    Left = 266
    Top = 8
    Width = 100
    Height = 24
    Color = 192
    Font.Color = clWhite
    Caption = '0'
    BevelOuter = bvLowered
  end
  object Apercu: TChart
    Left = 10
    Top = 42
    Width = 400
    Height = 190
    Enabled = False
    AllowZoom = False
    Legend.Visible = False
    LeftAxis.Visible = False
    BottomAxis.Visible = False
    object pnCapturePrete: TPanel
      Left = 130
      Top = 80
      Width = 140
      Height = 30
      Color = clGreen
      Font.Color = clWhite
      Caption = 'Capture pr'#234'te'
    end
  end
  object cbMultiples: TCheckBox
    Left = 10
    Top = 254
    Width = 200
    Height = 20
    Caption = 'Captures multiples'
  end
  object btAnnuler: TButton
    Left = 335
    Top = 250
    Width = 75
    Height = 25
    Caption = 'Annuler'
    Default = True
    ModalResult = 3
  end
end
