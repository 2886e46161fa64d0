object FParametre: TFParametre
  Left = 200
  Top = 120
  BorderStyle = bsToolWindow
  Position = poOwnerFormCenter
  Caption = 'Recherche rapide des param'#232'tres'
  ClientWidth = 360
  ClientHeight = 292
  ShowHint = True
  OnClose = FormClose
  object Label1: TLabel
    Left = 8
    Top = 8
    Width = 80
    Height = 13
    Caption = 'Carte'
  end
  object CBCarte: TComboBox
    Left = 8
    Top = 24
    Width = 344
    Height = 21
    Hint = 'Type d'#39'appareil (double clic : effacer)'
    OnDblClick = ViderEtChercher
  end
  object Label2: TLabel
    Left = 8
    Top = 52
    Width = 120
    Height = 13
    Caption = 'Nom param'#232'tre'
  end
  object CBNom: TComboBox
    Left = 8
    Top = 68
    Width = 344
    Height = 21
    Hint = 'Nom du param'#232'tre (double clic : effacer)'
    OnDblClick = ViderEtChercher
  end
  object Label5: TLabel
    Left = 8
    Top = 96
    Width = 120
    Height = 13
    Caption = 'Mots cl'#233's'
  end
  object EDMotsCles: TEdit
    Left = 8
    Top = 112
    Width = 344
    Height = 21
    Hint = 'Mots de la description, s'#233'par'#233's par des blancs (double clic : effacer)'
    OnKeyPress = EDMotsClesKeyPress
    OnDblClick = ViderEtChercher
  end
  object btChercher: TSpeedButton
    Left = 8
    Top = 142
    Width = 110
    Height = 25
    Caption = 'Chercher'
    OnClick = btChercherClick
  end
  object btEffacer: TSpeedButton
    Left = 125
    Top = 142
    Width = 110
    Height = 25
    Caption = 'Effacer'
    OnClick = btEffacerClick
  end
  object btAtteindre: TSpeedButton
    Left = 242
    Top = 142
    Width = 110
    Height = 25
    Caption = 'Atteindre'
    Enabled = False
    OnClick = btAtteindreClick
  end
  object LbResultat: TLabel
    Left = 8
    Top = 174
    Width = 344
    Height = 13
    AutoSize = False
  end
  object lAdrPC: TLabel
    Left = 8
    Top = 202
    Width = 72
    Height = 13
    Caption = 'Adresse PC'
  end
  object PAdrPC: TPanel
    Left = 84
    Top = 198
    Width = 90
    Height = 22
    BevelOuter = bvLowered
    Color = clWindow
  end
  object lAdrJov: TLabel
    Left = 188
    Top = 202
    Width = 70
    Height = 13
    Caption = 'Adr. Jov03'
  end
  object PAdrJov: TPanel
    Left = 262
    Top = 198
    Width = 90
    Height = 22
    BevelOuter = bvLowered
    Color = clWindow
  end
  object lCommentaire: TLabel
    Left = 8
    Top = 226
    Width = 120
    Height = 13
    Caption = 'Commentaire'
  end
  object PComment: TPanel
    Left = 8
    Top = 242
    Width = 344
    Height = 42
    Alignment = taLeftJustify
    BevelOuter = bvLowered
    Color = clWindow
  end
  object PInitialisation: TPanel
    Left = 0
    Top = 0
    Width = 360
    Height = 292
    Align = alClient
    Caption = 'Initialisation en cours ...'
    Visible = False
  end
end
