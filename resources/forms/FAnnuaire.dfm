object FAnnuaire: TFAnnuaire
  Caption = 'Saisie d''un num'#233'ro de t'#233'l'#233'phone'
  BorderStyle = bsDialog
  BorderIcons = []
  Position = poScreenCenter
  ClientWidth = 330
  ClientHeight = 110
  ActiveControl = Combo
  object Image1: TImage
    Left = 8
    Top = 8
    Width = 32
    Height = 32
  end
  object lbNumero: TLabel
    Caption = 'Num'#233'ro de t'#233'l'#233'phone ou identification:'
    Left = 52
    Top = 8
    Width = 270
    Height = 16
  end
  object Combo: TComboBox
    Sorted = True
    Left = 52
    Top = 30
    Width = 270
    Height = 22
  end
  object btOK: TButton
    Caption = 'OK'
    Default = True
    Left = 84
    Top = 72
    Width = 75
    Height = 25
  end
  object btAnnuler: TButton
    Caption = 'Annuler'
    ModalResult = mrCancel
    Cancel = True
    Left = 171
    Top = 72
    Width = 75
    Height = 25
  end
end
