object FFlashNec: TFFlashNec
  BorderStyle = bsSingle
  BorderIcons = [biSystemMenu, biMinimize]
  Caption = 'Mise '#224' jour programme'
  Position = poScreenCenter
  ClientWidth = 392
  ClientHeight = 140
  object Label1: TLabel
    Left = 8
    Top = 8
    Width = 200
    Height = 13
    Caption = 'Fichier HEX'
  end
  object edFichier: TEdit
    Left = 8
    Top = 24
    Width = 344
    Height = 21
  end
  object btParcourir: TButton
    Left = 358
    Top = 22
    Width = 26
    Height = 25
    Caption = '...'
    OnClick = btParcourirClick
  end
  object ProgressBar: TProgressBar
    Left = 8
    Top = 56
    Width = 376
    Height = 18
  end
  object lbEtat: TLabel
    Left = 8
    Top = 80
    Width = 376
    Height = 13
    AutoSize = False
  end
  object btProgrammer: TButton
    Left = 104
    Top = 104
    Width = 88
    Height = 25
    Caption = 'Programmer'
    Enabled = False
    Default = True
    OnClick = btProgrammerClick
  end
  object btAbandon: TButton
    Left = 200
    Top = 104
    Width = 88
    Height = 25
    Caption = 'Abandon'
    Cancel = True
    OnClick = btAbandonClick
  end
  object Timer: TTimer
    Interval = 500
    OnTimer = TimerTimer
  end
  object OpenDialog: TOpenDialog
    Filter = '*.hex|*.hex'
  end
end
