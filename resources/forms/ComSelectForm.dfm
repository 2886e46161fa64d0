object ComSelectForm: TComSelectForm
  Caption = 'Select Port'
  BorderStyle = bsDialog
  BorderIcons = [biSystemMenu]
  Position = poScreenCenter
  ClientWidth = 220
  ClientHeight = 131
  object Bevel1: TBevel
    Left = 8
    Top = 8
    Width = 204
    Height = 84
  end
  object Label1: TLabel
    Left = 16
    Top = 14
    Width = 188
    Height = 16
    Caption = 'The configured serial port is not valid.'
  end
  object Label2: TLabel
    Left = 16
    Top = 34
    Width = 188
    Height = 16
    Caption = 'Please choose another port.'
  end
  object PortsComboBox: TComboBox
    Style = csDropDownList
    Left = 16
    Top = 60
    Width = 188
    Height = 24
  end
  object OkBtn: TButton
    Caption = 'OK'
    Left = 32
    Top = 100
    Width = 75
    Height = 25
    Default = True
    ModalResult = mrOk
  end
  object AbortBtn: TButton
    Caption = 'Cancel'
    Left = 113
    Top = 100
    Width = 75
    Height = 25
    Cancel = True
    ModalResult = mrCancel
  end
end
