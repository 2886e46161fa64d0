object FMotPasse: TFMotPasse
  Caption = 'Mot de passe'
  BorderStyle = bsSingle
  BorderIcons = [biSystemMenu]
  Position = poScreenCenter
  ClientWidth = 250
  ClientHeight = 95
  ActiveControl = Password
  object lbMotDePasse: TLabel
    Caption = 'Mot de passe :'
    Left = 12
    Top = 10
    Width = 226
    Height = 16
  end
  object Password: TEdit
    PasswordChar = '*'
    Left = 12
    Top = 28
    Width = 226
    Height = 22
    Text = ''
  end
  object btOK: TButton
    Caption = 'OK'
    ModalResult = mrOk
    Default = True
    Left = 44
    Top = 60
    Width = 75
    Height = 25
  end
  object btAnnuler: TButton
    Caption = 'Annuler'
    ModalResult = mrCancel
    Cancel = True
    Left = 131
    Top = 60
    Width = 75
    Height = 25
  end
end
