object FGraphOption: TFGraphOption
  BorderStyle = bsSingle
  BorderIcons = [biSystemMenu]
  Caption = 'Options'
  Position = poScreenCenter
  ClientWidth = 432
  ClientHeight = 330
  object Pages: TPageControl
    Left = 6
    Top = 6
    Width = 420
    Height = 282
    object pgCapture: TTabSheet
      Caption = 'Capture'
      object SbCapture: TScrollBox
        Left = 0
        Top = 0
        Width = 412
        Height = 252
        Align = alClient
      end
    end
    object pgCourbes: TTabSheet
      Caption = 'Courbes'
      object lbTitre: TLabel
        Left = 10
        Top = 12
        Width = 40
        Height = 16
        Caption = '&Titre'
        FocusControl = Titre
      end
      object Titre: TEdit
        Left = 60
        Top = 8
        Width = 340
        Height = 22
      end
      object TabCourbes: TTabControl
        Left = 8
        Top = 40
        Width = 396
        Height = 204
        OnChange = TabCourbesChange
        object Shape: TShape
          Left = 90
          Top = 40
          Width = 60
          Height = 22
        end
        object lbCouleur: TLabel
          Left = 12
          Top = 44
          Width = 70
          Height = 16
          Caption = '&Couleur'
          FocusControl = BtCouleur
        end
        object BtCouleur: TButton
          Left = 160
          Top = 39
          Width = 30
          Height = 24
          Caption = '...'
          OnClick = BtCouleurClick
        end
        object lbLargeur: TLabel
          Left = 12
          Top = 78
          Width = 70
          Height = 16
          Caption = 'Lar&geur'
          FocusControl = Largeur
        end
        object Largeur: TSpinEdit
          Left = 90
          Top = 74
          Width = 60
          Height = 24
          MinValue = 1
          MaxValue = 10
          Value = 1
          OnChange = LargeurChange
        end
        object cbVisible: TCheckBox
          Left = 210
          Top = 42
          Width = 120
          Height = 20
          Caption = '&Visible'
          OnClick = cbVisibleClick
        end
        object btXY: TButton
          Left = 300
          Top = 74
          Width = 80
          Height = 25
          Caption = 'Courbe XY'
          OnClick = btXYClick
        end
        object PanelXY: TPanel
          Left = 8
          Top = 108
          Width = 380
          Height = 86
          BevelOuter = bvLowered
          object lbValeursX: TLabel
            Left = 10
            Top = 14
            Width = 70
            Height = 16
            Caption = 'Valeurs &X'
            FocusControl = ValeursX
          end
          object ValeursX: TComboBox
            Left = 90
            Top = 10
            Width = 270
            Height = 22
            Style = csDropDownList
            OnChange = ValeursChange
          end
          object lbValeursY: TLabel
            Left = 10
            Top = 50
            Width = 70
            Height = 16
            Caption = 'Valeurs &Y'
            FocusControl = ValeursY
          end
          object ValeursY: TComboBox
            Left = 90
            Top = 46
            Width = 270
            Height = 22
            Style = csDropDownList
            OnChange = ValeursChange
          end
        end
      end
    end
    object pgAutre: TTabSheet
      Caption = 'Autre'
      object cbZoom: TCheckBox
        Left = 10
        Top = 12
        Width = 300
        Height = 20
        Caption = 'Zoom anim'#233
        OnClick = cbZoomClick
      end
      object lbDossierGraph: TLabel
        Left = 10
        Top = 46
        Width = 300
        Height = 16
        Caption = 'Dossier des fichiers capture'
        FocusControl = DossierGraph
      end
      object DossierGraph: TEdit
        Left = 10
        Top = 66
        Width = 390
        Height = 22
      end
    end
  end
  object btOK: TButton
    Left = 262
    Top = 298
    Width = 75
    Height = 25
    Caption = 'OK'
    Default = True
    ModalResult = 1
  end
  object btAnnuler: TButton
    Left = 345
    Top = 298
    Width = 75
    Height = 25
    Caption = 'Annuler'
    Cancel = True
    ModalResult = 2
  end
  object ColorDialog: TColorDialog
  end
end
