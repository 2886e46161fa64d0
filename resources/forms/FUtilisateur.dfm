object FUtilisateur: TFUtilisateur
  Caption = 'Gestion des utilisateurs'
  BorderStyle = bsSingle
  BorderIcons = [biSystemMenu]
  Position = poScreenCenter
  ClientWidth = 340
  ClientHeight = 330
  object ValueListEditor: TValueListEditor
    Left = 8
    Top = 8
    Width = 324
    Height = 180
  end
  object lbNom: TLabel
    Left = 8
    Top = 196
    Width = 150
    Height = 16
    Caption = 'Nom utilisateur'
  end
  object edNom: TEdit
    Left = 8
    Top = 214
    Width = 150
    Height = 22
    Text = ''
  end
  object lbMotDePasse: TLabel
    Left = 170
    Top = 196
    Width = 150
    Height = 16
    Caption = 'Nouveau mot de passe'
  end
  object edMotDePasse: TEdit
    Left = 170
    Top = 214
    Width = 150
    Height = 22
    PasswordChar = '*'
    Text = ''
  end
  object btAjouter: TButton
    Left = 8
    Top = 244
    Width = 75
    Height = 25
    Caption = 'Ajouter'
    OnClick = btAjouterClick
  end
  object btSupprimer: TButton
    Left = 91
    Top = 244
    Width = 75
    Height = 25
    Caption = 'Supprimer'
    OnClick = btSupprimerClick
  end
  object btOK: TButton
    Left = 174
    Top = 296
    Width = 75
    Height = 25
    Caption = 'OK'
    Default = True
    OnClick = btOKClick
  end
  object btJournal: TButton
    Left = 257
    Top = 296
    Width = 75
    Height = 25
    Caption = 'Journal'
    OnClick = btJournalClick
  end
end
