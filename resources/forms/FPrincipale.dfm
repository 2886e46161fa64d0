object FPrincipale: TFPrincipale
  Caption = 'Kalder Explorer'
  BorderStyle = bsSingle
  BorderIcons = [biSystemMenu, biMinimize]
  Position = poScreenCenter
  ClientWidth = 354
  ClientHeight = 250
  Menu = MainMenu1
  object StatusBar: TStatusBar
    SimplePanel = True
    Visible = False
  end
  object Panel: TPanel
    Caption = ''
    Height = 39
    Align = alBottom
    object Devices: TComboBox
      Left = 8
      Top = 9
      Width = 240
      Height = 21
      Style = csDropDownList
      OnChange = DevicesChange
    end
    object Bouton: TButton
      Left = 262
      Top = 7
      Width = 84
      Height = 25
      Caption = 'Demarrer'
      Default = True
      OnClick = BoutonClick
    end
  end
  object Memo: TMemo
    Align = alClient
    ReadOnly = True
    Color = 12648447
    TabStop = False
  end
  object ImageList1: TImageList
  end
  object TreeView: TTreeView
    Align = alClient
    ReadOnly = True
    StateImages = ImageList1
    ShowHint = True
    Visible = False
    OnClick = TreeViewClick
    OnKeyDown = TreeViewKeyDown
  end
  object MainMenu1: TMainMenu
    object miFichier: TMenuItem
      Caption = '&Fichier'
      object miReduire: TMenuItem
        Caption = '&R'#233'duire'
        OnClick = miReduireClick
      end
      object miDeconnecter: TMenuItem
        Caption = 'D'#233'connecter'
        Enabled = False
        OnClick = BoutonClick
      end
      object miEnregistrerBureau: TMenuItem
        Caption = 'Enregistrer le &Bureau'
        OnClick = miEnregistrerBureauClick
      end
      object miPreferences: TMenuItem
        Caption = '&Pr'#233'f'#233'rences ...'
        OnClick = miPreferencesClick
      end
      object miArretKalder: TMenuItem
        Caption = '&Quitter Kalder'
        ShortCut = 32856
        OnClick = miArretKalderClick
      end
    end
    object miOutils: TMenuItem
      Caption = '&Outils'
      object miGraphiques: TMenuItem
        Caption = '&Graphiques ...'
        OnClick = miGraphiquesClick
      end
      object miFlashJov50: TMenuItem
        Caption = 'Flash Jov50'
        OnClick = miFlashJov50Click
      end
      object miAnalysePavori: TMenuItem
        Caption = 'Analyse Pavori'
        OnClick = miAnalysePavoriClick
      end
      object miUtilisateurs: TMenuItem
        Caption = 'Gestion des utilisateurs'
        OnClick = miUtilisateursClick
      end
      object miChercherParametre: TMenuItem
        Caption = '&Chercher un param'#232'tre ...'
        OnClick = miChercherParametreClick
      end
    end
    object miAide: TMenuItem
      Caption = '&Aide'
      object miAPropos: TMenuItem
        Caption = 'A &Propos'
        OnClick = miAProposClick
      end
    end
  end
  object TrayMenu: TPopupMenu
    object miCache: TMenuItem
      Caption = 'Cache'
      OnClick = miCacheClick
    end
    object miMontre: TMenuItem
      Caption = 'Montre'
      OnClick = miMontreClick
    end
    object miQuitte: TMenuItem
      Caption = 'Quitte'
      OnClick = miArretKalderClick
    end
  end
end
