object FOrveCabine: TForm
  Left = 60
  Top = 60
  ClientWidth = 300
  ClientHeight = 230
  Caption = 'Cabine'
  ShowHint = True
  object lbEtage: TLabel
    Left = 12
    Top = 16
    Caption = 'Niveau'
  end
  object edEtage: TPanel
    Left = 120
    Top = 12
    Width = 90
    Height = 22
    BevelOuter = bvLowered
    Alignment = taRightJustify
    Hint = 'F800'
  end
  object lbEtat: TLabel
    Left = 12
    Top = 46
    Caption = 'Mouvement'
  end
  object edEtat: TPanel
    Left = 120
    Top = 42
    Width = 150
    Height = 22
    BevelOuter = bvLowered
    Hint = 'F801'
  end
  object lbVitesse: TLabel
    Left = 12
    Top = 76
    Caption = 'Vitesse'
  end
  object edVitesse: TPanel
    Left = 120
    Top = 72
    Width = 90
    Height = 22
    BevelOuter = bvLowered
    Alignment = taRightJustify
    Hint = 'F804'
  end
  object gbPortes: TGroupBox
    Left = 12
    Top = 108
    Width = 276
    Height = 110
    Caption = 'Entr'#233'es'
    object cbPorteOuverte: TCheckBox
      Left = 12
      Top = 22
      Width = 120
      Height = 18
      Caption = 'Porte ouverte'
      Hint = 'F802.0'
    end
    object cbPorteFermee: TCheckBox
      Left = 12
      Top = 46
      Width = 120
      Height = 18
      Caption = 'Porte ferm'#233'e'
      Hint = 'F802.1'
    end
    object cbCellule: TCheckBox
      Left = 12
      Top = 70
      Width = 120
      Height = 18
      Caption = 'Cellule'
      Hint = 'F802.2'
    end
    object cbSurcharge: TCheckBox
      Left = 144
      Top = 22
      Width = 120
      Height = 18
      Caption = 'Surcharge'
      Hint = 'F802.3'
    end
    object cbInspection: TCheckBox
      Left = 144
      Top = 46
      Width = 120
      Height = 18
      Caption = 'Inspection'
      Hint = 'F802.4'
    end
    object cbIncendie: TCheckBox
      Left = 144
      Top = 70
      Width = 120
      Height = 18
      Caption = 'Incendie'
      Hint = 'F802.5'
    end
  end
end
