object FSam: TFSam
  BorderStyle = bsDialog
  Caption = 'Cr'#233'ation d'#39'un fichier SAM'
  Position = poScreenCenter
  ClientWidth = 432
  ClientHeight = 352
  object lbSource: TLabel
    Left = 8
    Top = 8
    Width = 200
    Height = 13
    Caption = 'Fichier source'
  end
  object edSource: TEdit
    Left = 8
    Top = 24
    Width = 384
    Height = 21
  end
  object btParcourir: TButton
    Left = 398
    Top = 22
    Width = 26
    Height = 25
    Caption = '...'
    OnClick = btParcourirClick
  end
  object btAnalyse: TButton
    Left = 8
    Top = 54
    Width = 180
    Height = 25
    Caption = 'Analyse du fichier HEX'
    OnClick = btAnalyseClick
  end
  object lbOptions: TLabel
    Left = 8
    Top = 90
    Width = 80
    Height = 13
    Caption = 'Options'
  end
  object edOptions: TEdit
    Left = 8
    Top = 106
    Width = 80
    Height = 21
    Text = '0000'
  end
  object lbEquipement: TLabel
    Left = 100
    Top = 90
    Width = 200
    Height = 13
    Caption = 'Equipement'
  end
  object edEquipement: TEdit
    Left = 100
    Top = 106
    Width = 324
    Height = 21
  end
  object mmBlocs: TMemo
    Left = 8
    Top = 136
    Width = 416
    Height = 160
    ScrollBars = ssVertical
    Lines.Strings = (
      '// Liste des blocs '#224' garder')
  end
  object btCreation: TButton
    Left = 8
    Top = 312
    Width = 180
    Height = 25
    Caption = 'Cr'#233'ation du fichier SAM'
    OnClick = btCreationClick
  end
  object cbBlocNotes: TCheckBox
    Left = 200
    Top = 316
    Width = 224
    Height = 17
    Caption = 'Ouvrir SAM avec le bloc notes'
  end
  object OpenDialog: TOpenDialog
    Filter = 'Sources Fuji (*.mhx)|*.mhx'
  end
end
