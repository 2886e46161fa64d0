object FSuperviseur: TFSuperviseur
  Left = 200
  Top = 100
  Width = 500
  Height = 588
  Caption = 'Superviseur'
  Color = clGray
  Menu = MainMenu1
  OnClose = FormClose
  object Image1: TImage
    Left = 0
    Top = 0
    Width = 32
    Height = 32
    Visible = False
  end
  object Image2: TImage
    Left = 0
    Top = 0
    Width = 32
    Height = 32
    Visible = False
  end
  object Image3: TImage
    Left = 0
    Top = 0
    Width = 32
    Height = 32
    Visible = False
  end
  object PnGauche: TPanel
    Left = 0
    Top = 0
    Width = 118
    Height = 542
    Align = alLeft
    BevelOuter = bvNone
    Visible = False
  end
  object lbLitParamAsc: TLabel
    Left = 8
    Top = 8
    Width = 200
    Height = 13
    Caption = 'Lecture des paramètres ascenseur'
    Visible = False
  end
  object dgEnregistrer: TSaveDialog
    DefaultExt = '0'
    Filter = 'Enregistrements CAN (*.0, *.1, ...)|*.[0-9]*|Tous les fichiers (*.*)|*.*'
  end
  object Timer1: TTimer
    Interval = 1000
    OnTimer = Timer1Timer
  end
  object MainMenu1: TMainMenu
    object miFichier: TMenuItem
      Caption = 'Fichier'
      object miEnrTrame: TMenuItem
        Caption = 'Enregistrer les trames'
        OnClick = miEnrTrameClick
      end
      object miFermer: TMenuItem
        Caption = 'Fermer'
        OnClick = btFermerClick
      end
    end
    object miVoir: TMenuItem
      Caption = 'Voir'
      object miDiag: TMenuItem
        Caption = 'Diagnostique'
        OnClick = miDiagClick
      end
      object cbNivFeu: TMenuItem
        Caption = 'Niveaux en feu'
        OnClick = cbNivFeuClick
      end
      object cbDemarrages: TMenuItem
        Caption = 'Nombre de démarrages'
        OnClick = cbDemarragesClick
      end
      object cbK208: TMenuItem
        Caption = 'Entrées/Sorties K208'
        OnClick = cbK208Click
      end
      object cbMasques: TMenuItem
        Caption = 'Masques multiplex'
        OnClick = cbMasquesClick
      end
    end
  end
end
