object FGraph: TFGraph
  Caption = 'Non connect'#233
  ClientWidth = 760
  ClientHeight = 480
  KeyPreview = True
  Menu = MainMenu
  OnKeyDown = FormKeyDown
  object Chart: TChart
    Left = 0
    Top = 0
    Width = 760
    Height = 480
    Align = alClient
    Color = clWhite
    View3D = False
    BackImageMode = pbmTile
    Legend.Alignment = laTop
    LeftAxis.Automatic = False
    LeftAxis.Increment = 0.1
    OnZoom = ChartZoom
    OnUndoZoom = ChartUndoZoom
    OnClickLegend = ChartClickLegend
    object StatusBar: TStatusBar
      Left = 0
      Top = 461
      Width = 760
      Height = 19
      Panels = <
        item
          Width = 80
        end
        item
          Width = 80
        end
        item
          Width = 80
        end>
    end
  end
  object MainMenu: TMainMenu
    object miFichier: TMenuItem
      Caption = '&Fichier'
      object miOuvrir: TMenuItem
        Caption = '&Ouvrir'
        OnClick = miOuvrirClick
      end
      object miAjouter: TMenuItem
        Caption = '&Superposer'
        OnClick = miAjouterClick
      end
      object miEnregistrer: TMenuItem
        Caption = '&Enregistrer'
        OnClick = miEnregistrerClick
      end
      object miEnregistrerImage: TMenuItem
        Caption = 'Enregistrer &Image'
        OnClick = miEnregistrerImageClick
      end
      object miCopier: TMenuItem
        Caption = '&Copier'
        OnClick = miCopierClick
      end
      object miImprimer: TMenuItem
        Caption = 'Im&primer'
        OnClick = miImprimerClick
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
    object miCapturer: TMenuItem
      Caption = '&Capturer'
      Visible = False
      OnClick = miCapturerClick
    end
    object miOptions: TMenuItem
      Caption = '&Options'
      object miOptionsCourbes: TMenuItem
        Caption = 'Cour&bes'
        OnClick = miOptionsCourbesClick
      end
      object miOptionsCapture: TMenuItem
        Caption = '&Capture'
        Visible = False
        OnClick = miOptionsCaptureClick
      end
      object miOptionsRepere: TMenuItem
        Tag = -1
        Caption = '&Rep'#232're'
      end
      object cbCaptureAuto: TMenuItem
        Caption = 'Capture automatique'
        AutoCheck = True
        Checked = True
        Visible = False
        OnClick = cbCaptureAutoClick
      end
    end
  end
  object OpenDialog: TOpenDialog
    DefaultExt = 'cpc'
  end
  object SaveDialog: TSaveDialog
    DefaultExt = 'cpc'
    Filter = 'Fichiers capture (*.cpc)|*.cpc|Tous les fichiers (*.*)|*.*'
    Options = [ofOverwritePrompt, ofHideReadOnly]
  end
  object ImageDialog: TSaveDialog
    DefaultExt = 'bmp'
    Filter = 'Fichier images (*.bmp)|*.bmp'
    Options = [ofOverwritePrompt, ofHideReadOnly]
  end
end
