object FFlash: TFFlash
  BorderStyle = bsSingle
  BorderIcons = [biSystemMenu, biMinimize]
  Caption = 'Mise '#224' jour programme'
  ClientWidth = 392
  ClientHeight = 164
  object Label1: TLabel
    Left = 8
    Top = 8
    Width = 200
    Height = 13
    Caption = 'Fichier programme'
  end
  object edFichier: TEdit
    Left = 8
    Top = 24
    Width = 344
    Height = 21
    OnChange = edFichierChange
  end
  object btParcourir: TButton
    Left = 358
    Top = 22
    Width = 26
    Height = 25
    Caption = '...'
    OnClick = btParcourirClick
  end
  object lbEquipement: TLabel
    Left = 8
    Top = 52
    Width = 376
    Height = 13
    AutoSize = False
  end
  object ProgressBar: TProgressBar
    Left = 8
    Top = 72
    Width = 376
    Height = 18
  end
  object lbTemps: TLabel
    Left = 8
    Top = 96
    Width = 376
    Height = 13
    AutoSize = False
  end
  object lbReussi: TLabel
    Left = 8
    Top = 112
    Width = 200
    Height = 13
    Caption = 'Programmation r'#233'ssie !'
    Visible = False
  end
  object btProgrammer: TButton
    Left = 104
    Top = 128
    Width = 88
    Height = 25
    Caption = 'Programmer'
    Enabled = False
    Default = True
    OnClick = btProgrammerClick
  end
  object btAbandon: TButton
    Left = 200
    Top = 128
    Width = 88
    Height = 25
    Caption = 'Abandon'
    Cancel = True
    OnClick = btAbandonClick
  end
  object OpenDialog: TOpenDialog
    Filter = 'Fichiers flash (*.sam)|*.sam'
  end
end
