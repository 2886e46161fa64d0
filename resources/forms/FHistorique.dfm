object FHistorique: TFHistorique
  BorderIcons = []
  BorderStyle = bsDialog
  Caption = 'Historique'
  ClientHeight = 89
  ClientWidth = 329
  Position = poMainFormCenter
  object Label1: TLabel
    Left = 12
    Top = 10
    Width = 305
    Height = 16
    Caption = 'Lecture des paramètres en cours ...'
  end
  object Label2: TLabel
    Left = 12
    Top = 32
    Width = 305
    Height = 16
  end
  object ProgressBar: TProgressBar
    Left = 12
    Top = 56
    Width = 305
    Height = 18
  end
  object Timer1: TTimer
    Interval = 2000
    OnTimer = Timer1Timer
  end
end
