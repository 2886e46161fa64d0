object FGrille: TFGrille
  Caption = 'Grille'
  KeyPreview = True
  ClientWidth = 640
  ClientHeight = 420
  Menu = MainMenu
  object StatusBar: TStatusBar
    Align = alBottom
    Panels = <
      item
        Width = 50
        Style = psOwnerDraw
      end
      item
        Alignment = taRightJustify
        Width = 50
        Style = psOwnerDraw
      end>
  end
  object MainMenu: TMainMenu
    object miFichier: TMenuItem
      Caption = '&Fichier'
      object miCreer: TMenuItem
        Caption = '&Cr'#233'er un fichier'
      end
      object miTransfererTout: TMenuItem
        Caption = 'Transf'#233'rer &Tout'
        ShortCut = 16463
        OnClick = miTransfererToutClick
      end
      object miTransfererDif: TMenuItem
        Tag = 1
        Caption = 'Transf'#233'rer &Diff'#233'rences'
        OnClick = miTransfererDifClick
      end
      object miImprimer: TMenuItem
        Caption = 'Imprimer'
        ShortCut = 16464
      end
      object N1: TMenuItem
        Caption = '-'
      end
      object miPreferences: TMenuItem
        Caption = '&Pr'#233'f'#233'rences'
        OnClick = miPreferencesClick
      end
      object miEditer: TMenuItem
        Caption = '&Editer fichier KQD'
        OnClick = miEditerClick
      end
      object miFermer: TMenuItem
        Caption = 'Fermer'
        ShortCut = 32883
        OnClick = miFermerClick
      end
      object miArretKalder: TMenuItem
        Caption = '&Quitter Kalder'
        ShortCut = 32856
        OnClick = miArretKalderClick
      end
    end
    object miRechercher: TMenuItem
      Caption = '&Rechercher'
      object miRParametre: TMenuItem
        Caption = 'Param'#232'tre ...'
        ShortCut = 114
        OnClick = miRParametreClick
      end
      object miRRapide: TMenuItem
        Caption = 'Par &mots clefs...'
        OnClick = miRRapideClick
      end
    end
    object miFenetre: TMenuItem
      Caption = 'Fe&n'#234'tre'
      OnClick = miFenetreClick
      object _Separateur: TMenuItem
        Caption = '-'
      end
      object miDevelopper: TMenuItem
        Caption = '&Developper'
        OnClick = miDevelopperClick
      end
      object miReduire: TMenuItem
        Caption = '&Reduire'
        OnClick = miReduireClick
      end
    end
    object miAide: TMenuItem
      Caption = '&Aide'
      object miListeDefauts: TMenuItem
        Caption = 'Liste des d'#233'fauts'
        OnClick = miListeDefautsClick
      end
    end
  end
  object PopupMenu: TPopupMenu
    object pmRechercher: TMenuItem
      Caption = '&Rechercher'
      OnClick = pmRechercherClick
    end
    object pmCreerFichier: TMenuItem
      Caption = '&Cr'#233'er un fichier'
      OnClick = pmCreerFichierClick
    end
    object pmImprimer: TMenuItem
      Caption = '&Imprimer'
      OnClick = pmImprimerClick
    end
  end
  object dgEnregistrer: TSaveDialog
    DefaultExt = 'par'
    Filter = 'Fichiers de param'#232'tres (*.par)|*.par|Fichiers de variables (*.var)|*.var|Tous les fichiers (*.*)|*.*'
  end
  object DgOuvrir: TOpenDialog
    Filter = 'Fichiers de param'#232'tres (*.par)|*.par|Fichiers de variables (*.var)|*.var|Tous les fichiers (*.*)|*.*'
  end
end
