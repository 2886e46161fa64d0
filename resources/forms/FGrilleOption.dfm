object FGrilleOption: TFGrilleOption
  Caption = 'Options'
  BorderStyle = bsSingle
  BorderIcons = [biSystemMenu]
  Position = poScreenCenter
  Left = 0
  Top = 0
  Width = 420
  Height = 170
  object cbFondEcran: TCheckBox
    Left = 12
    Top = 12
    Width = 390
    Height = 20
    Caption = 'Image d''arri'#232're plan (affichage moins rapide)'
    Checked = True
  end
  object cbOptBinaire: TCheckBox
    Left = 12
    Top = 38
    Width = 390
    Height = 20
    Caption = 'Impression et sauvegarde avec les bits options'
  end
  object lbDossierPar: TLabel
    Left = 12
    Top = 66
    Width = 390
    Height = 16
    Caption = 'Dossier de sauvegarde des parametres:'
  end
  object DossierPar: TEdit
    Left = 12
    Top = 84
    Width = 390
    Height = 22
  end
  object btOK: TButton
    Left = 170
    Top = 116
    Width = 75
    Height = 25
    Caption = 'OK'
    ModalResult = mrOk
    Default = True
  end
end
