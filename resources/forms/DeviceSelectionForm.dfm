object DeviceSelectionForm: TDeviceSelectionForm
  Caption = 'Device Selection'
  BorderStyle = bsSingle
  BorderIcons = [biSystemMenu]
  Position = poScreenCenter
  ClientWidth = 226
  ClientHeight = 75
  object dsfComboBox: TComboBox
    Style = csDropDownList
    Left = 8
    Top = 8
    Width = 209
    Height = 24
  end
  object dsfOkBitBtn: TBitBtn
    Caption = 'OK'
    Left = 56
    Top = 40
    Width = 75
    Height = 27
    Default = True
    ModalResult = mrOk
    OnClick = dsfOkBitBtnClick
  end
  object dsfCancelBitBtn: TBitBtn
    Caption = 'Cancel'
    Left = 140
    Top = 40
    Width = 75
    Height = 27
    Cancel = True
    ModalResult = mrCancel
    OnClick = dsfCancelBitBtnClick
  end
end
