object FMotDePasse: TFMotDePasse
  Caption = 'Acc'#233's au syst'#232'me prot'#233'g'#233
  BorderStyle = bsDialog
  BorderIcons = []
  Position = poScreenCenter
  ClientWidth = 282
  ClientHeight = 104
  ActiveControl = Edit
  object Image1: TImage
    Left = 12
    Top = 12
    Width = 40
    Height = 40
  end
  object lbMotDePasse: TLabel
    Caption = 'Mot de passe :'
    Left = 64
    Top = 14
    Width = 200
    Height = 16
  end
  object Edit: TEdit
    PasswordChar = '*'
    Left = 64
    Top = 34
    Width = 206
    Height = 22
    TabOrder = 0
  end
  object btAnnuler: TBitBtn
    Kind = bkCancel
    Left = 64
    Top = 68
    Width = 98
    Height = 26
  end
  object btOK: TBitBtn
    Kind = bkOK
    Left = 172
    Top = 68
    Width = 98
    Height = 26
  end
end
