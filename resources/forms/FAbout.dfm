object FAbout: TFAbout
  Caption = 'A Propos de'
  BorderStyle = bsSingle
  BorderIcons = [biSystemMenu]
  Position = poScreenCenter
  ClientWidth = 300
  ClientHeight = 220
  object Panel1: TPanel
    Caption = ''
    Height = 41
    Align = alBottom
    object btOK: TButton
      Caption = 'OK'
      Left = 112
      Top = 8
      Width = 75
      Height = 25
      Default = True
      Cancel = True
      ModalResult = mrOk
    end
  end
  object ScrollBox: TScrollBox
    Align = alClient
    BorderStyle = bsNone
    HorzScrollBar.Visible = False
    VertScrollBar.Visible = False
    object Memo: TMemo
      Left = 0
      Top = 0
      Width = 300
      BorderStyle = bsNone
      ReadOnly = True
      WordWrap = False
      TabStop = False
      Color = clBtnFace
    end
  end
  object Timer1: TTimer
    Enabled = False
    Interval = 50
    OnTimer = Timer1Timer
  end
end
