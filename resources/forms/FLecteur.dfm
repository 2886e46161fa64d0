object FLecteur: TFLecteur
  Left = 300
  Top = 300
  BorderIcons = []
  BorderStyle = bsToolWindow
  Caption = 'Commandes du lecteur'
  ClientWidth = 430
  ClientHeight = 128
  object LectureArriere: TSpeedButton
    Left = 8
    Top = 8
    Width = 30
    Height = 24
    GroupIndex = 1
    Caption = '<'
    Hint = 'Lecture arrière'
    OnClick = LectureArriereClick
  end
  object Stop: TSpeedButton
    Left = 40
    Top = 8
    Width = 30
    Height = 24
    GroupIndex = 1
    Down = True
    Caption = '||'
    Hint = 'Arrêt'
    OnClick = StopClick
  end
  object Lecture: TSpeedButton
    Left = 72
    Top = 8
    Width = 30
    Height = 24
    GroupIndex = 1
    Caption = '>'
    Hint = 'Lecture'
    OnClick = LectureClick
  end
  object TramePrecedente: TSpeedButton
    Left = 112
    Top = 8
    Width = 30
    Height = 24
    Caption = '|<'
    Hint = 'Trame précédente'
    OnClick = TrameSuivanteClick
  end
  object TrameSuivante: TSpeedButton
    Left = 144
    Top = 8
    Width = 30
    Height = 24
    Caption = '>|'
    Hint = 'Trame suivante'
    OnClick = TrameSuivanteClick
  end
  object SautArriere: TSpeedButton
    Left = 184
    Top = 8
    Width = 30
    Height = 24
    Caption = '<<'
    Hint = 'Saut arrière'
    OnClick = SautAvantClick
  end
  object SautAvant: TSpeedButton
    Left = 216
    Top = 8
    Width = 30
    Height = 24
    Caption = '>>'
    Hint = 'Saut avant'
    OnClick = SautAvantClick
  end
  object Actualiser: TSpeedButton
    Left = 256
    Top = 8
    Width = 30
    Height = 24
    Caption = 'A'
    Hint = 'Actualiser'
    OnClick = ActualiserClick
  end
  object TBPosition: TTrackBar
    Left = 8
    Top = 40
    Width = 330
    Height = 24
    Max = 1000
    OnChange = TBPositionChange
  end
  object LDHDebut: TLabel
    Left = 8
    Top = 68
    Width = 150
    Height = 14
  end
  object LDHFin: TLabel
    Left = 188
    Top = 68
    Width = 150
    Height = 14
    Alignment = taRightJustify
    AutoSize = False
  end
  object LCurseur: TLabel
    Left = 8
    Top = 86
    Width = 330
    Height = 14
    Alignment = taCenter
    AutoSize = False
  end
  object LTrame: TLabel
    Left = 8
    Top = 104
    Width = 330
    Height = 16
    Alignment = taCenter
    AutoSize = False
    Font.Style = [fsBold]
  end
  object TBVitesse: TTrackBar
    Left = 350
    Top = 8
    Width = 24
    Height = 90
    Orientation = trVertical
    Max = 6
    OnChange = TBVitesseChange
  end
  object LVit: TLabel
    Left = 344
    Top = 104
    Width = 40
    Height = 14
    Alignment = taCenter
    AutoSize = False
  end
  object PBBuffer: TProgressBar
    Left = 392
    Top = 8
    Width = 16
    Height = 90
    Max = 50
    Orientation = pbVertical
  end
  object lBuffer: TLabel
    Left = 384
    Top = 104
    Width = 44
    Height = 14
    Caption = 'Buf Can'
  end
  object dgOuvrir: TOpenDialog
    Filter = '*.*|*.*'
  end
  object Timer: TTimer
    Enabled = False
    Interval = 20
    OnTimer = TimerTimer
  end
  object TimerLecture: TTimer
    Enabled = False
    Interval = 10
    OnTimer = TimerLectureTimer
  end
end
