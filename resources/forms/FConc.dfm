object FConc: TFConc
  BorderStyle = bsSingle
  Caption = 'Concentrateur'
  ClientWidth = 620
  ClientHeight = 440
  ShowHint = True
  object gbModule: TGroupBox
    Left = 8
    Top = 4
    Width = 604
    Height = 52
    Caption = 'Module'
    object lbIdentite: TLabel
      Left = 12
      Top = 24
      Caption = 'Identit'#233
    end
    object CENTRALE: TPanel
      Left = 70
      Top = 20
      Width = 110
      Height = 22
      BevelOuter = bvLowered
      Color = clWindow
    end
    object lbHorloge: TLabel
      Left = 200
      Top = 24
      Caption = 'Horloge'
    end
    object DATE: TPanel
      Left = 254
      Top = 20
      Width = 170
      Height = 22
      BevelOuter = bvLowered
      Color = clWindow
    end
    object LActivite: TLabel
      Left = 436
      Top = 24
      Caption = 'Activite'
      AutoSize = False
      Width = 100
      Height = 13
      Tag = 1
      FocusControl = pActivite
    end
    object pActivite: TPanel
      Left = 542
      Top = 20
      Width = 50
      Height = 21
      Hint = 'F93F'
      Alignment = taLeftJustify
      BevelOuter = bvLowered
      Color = clWindow
    end
  end
  object Pages: TPageControl
    Left = 8
    Top = 60
    Width = 604
    Height = 358
    OnChange = PagesChange
    object pgTSV: TTabSheet
      Caption = 'Concentrateur'
      object gbEtat: TGroupBox
        Left = 8
        Top = 8
        Width = 290
        Height = 150
        Caption = 'Ligne'
        object LEtatLigne: TLabel
          Left = 10
          Top = 26
          Caption = 'EtatLigne'
          AutoSize = False
          Width = 110
          Height = 13
          Tag = 1
          FocusControl = pEtatLigne
        end
        object pEtatLigne: TPanel
          Left = 126
          Top = 22
          Width = 140
          Height = 21
          Hint = 'F905'
          Alignment = taLeftJustify
          BevelOuter = bvLowered
          Color = clWindow
        end
        object LDernierDefaut: TLabel
          Left = 10
          Top = 54
          Caption = 'DernierDefaut'
          AutoSize = False
          Width = 110
          Height = 13
          Tag = 1
          FocusControl = pDernierDefaut
        end
        object pDernierDefaut: TPanel
          Left = 126
          Top = 50
          Width = 140
          Height = 21
          Hint = 'F904'
          Alignment = taLeftJustify
          BevelOuter = bvLowered
          Color = clWindow
        end
        object LNbAppels: TLabel
          Left = 10
          Top = 82
          Caption = 'NbAppels'
          AutoSize = False
          Width = 110
          Height = 13
          Tag = 1
          FocusControl = pNbAppels
        end
        object pNbAppels: TPanel
          Left = 126
          Top = 78
          Width = 80
          Height = 21
          Hint = 'F90C'
          Alignment = taLeftJustify
          BevelOuter = bvLowered
          Color = clWindow
        end
        object UNbAppels: TLabel
          Left = 212
          Top = 82
          Caption = 'u'
          Tag = 2
          FocusControl = pNbAppels
        end
        object LNbEchecs: TLabel
          Left = 10
          Top = 110
          Caption = 'NbEchecs'
          AutoSize = False
          Width = 110
          Height = 13
          Tag = 1
          FocusControl = pNbEchecs
        end
        object pNbEchecs: TPanel
          Left = 126
          Top = 106
          Width = 80
          Height = 21
          Hint = 'F90E'
          Alignment = taLeftJustify
          BevelOuter = bvLowered
          Color = clWindow
        end
        object UNbEchecs: TLabel
          Left = 212
          Top = 110
          Caption = 'u'
          Tag = 2
          FocusControl = pNbEchecs
        end
      end
      object gbAlarmes: TGroupBox
        Left = 306
        Top = 8
        Width = 290
        Height = 150
        Caption = 'Alarmes'
        object pSecteur: TPanel
          Left = 14
          Top = 24
          Width = 15
          Height = 15
          Hint = 'F906.7'
          BevelOuter = bvNone
          BorderStyle = bsSingle
          ParentColor = True
        end
        object LSecteur: TLabel
          Left = 36
          Top = 25
          Caption = 'Secteur'
          AutoSize = False
          Width = 150
          Height = 13
          Tag = 1
          FocusControl = pSecteur
        end
        object pBatterie: TPanel
          Left = 14
          Top = 44
          Width = 15
          Height = 15
          Hint = 'F906.6'
          BevelOuter = bvNone
          BorderStyle = bsSingle
          ParentColor = True
        end
        object LBatterie: TLabel
          Left = 36
          Top = 45
          Caption = 'Batterie'
          AutoSize = False
          Width = 150
          Height = 13
          Tag = 1
          FocusControl = pBatterie
        end
        object pLigne: TPanel
          Left = 14
          Top = 64
          Width = 15
          Height = 15
          Hint = 'F906.5'
          BevelOuter = bvNone
          BorderStyle = bsSingle
          ParentColor = True
        end
        object LLigne: TLabel
          Left = 36
          Top = 65
          Caption = 'Ligne'
          AutoSize = False
          Width = 150
          Height = 13
          Tag = 1
          FocusControl = pLigne
        end
        object pStation: TPanel
          Left = 14
          Top = 84
          Width = 15
          Height = 15
          Hint = 'F906.4'
          BevelOuter = bvNone
          BorderStyle = bsSingle
          ParentColor = True
        end
        object LStation: TLabel
          Left = 36
          Top = 85
          Caption = 'Station'
          AutoSize = False
          Width = 150
          Height = 13
          Tag = 1
          FocusControl = pStation
        end
      end
      object gbParametres: TGroupBox
        Left = 8
        Top = 164
        Width = 588
        Height = 160
        Caption = 'Param'#232'tres'
        object LNumeroCentre: TLabel
          Left = 10
          Top = 26
          Caption = 'NumeroCentre'
          AutoSize = False
          Width = 110
          Height = 13
          Tag = 1
          FocusControl = pNumeroCentre
        end
        object pNumeroCentre: TEdit
          Left = 126
          Top = 22
          Width = 150
          Height = 21
          Hint = 'F808'
        end
        object LNumeroSecours: TLabel
          Left = 10
          Top = 54
          Caption = 'NumeroSecours'
          AutoSize = False
          Width = 110
          Height = 13
          Tag = 1
          FocusControl = pNumeroSecours
        end
        object pNumeroSecours: TEdit
          Left = 126
          Top = 50
          Width = 150
          Height = 21
          Hint = 'F810'
        end
        object LIdentifiant: TLabel
          Left = 10
          Top = 82
          Caption = 'Identifiant'
          AutoSize = False
          Width = 110
          Height = 13
          Tag = 1
          FocusControl = pIdentifiant
        end
        object pIdentifiant: TEdit
          Left = 126
          Top = 78
          Width = 150
          Height = 21
          Hint = 'F818'
        end
        object LNbStations: TLabel
          Left = 310
          Top = 26
          Caption = 'NbStations'
          AutoSize = False
          Width = 110
          Height = 13
          Tag = 1
          FocusControl = pNbStations
        end
        object pNbStations: TEdit
          Left = 426
          Top = 22
          Width = 60
          Height = 21
          Hint = 'F804'
        end
        object UNbStations: TLabel
          Left = 492
          Top = 26
          Caption = 'u'
          Tag = 2
          FocusControl = pNbStations
        end
        object LDelaiRappel: TLabel
          Left = 310
          Top = 54
          Caption = 'DelaiRappel'
          AutoSize = False
          Width = 110
          Height = 13
          Tag = 1
          FocusControl = pDelaiRappel
        end
        object pDelaiRappel: TEdit
          Left = 426
          Top = 50
          Width = 60
          Height = 21
          Hint = 'F805'
        end
        object UDelaiRappel: TLabel
          Left = 492
          Top = 54
          Caption = 'u'
          Tag = 2
          FocusControl = pDelaiRappel
        end
        object LCycleTest: TLabel
          Left = 310
          Top = 82
          Caption = 'CycleTest'
          AutoSize = False
          Width = 110
          Height = 13
          Tag = 1
          FocusControl = pCycleTest
        end
        object pCycleTest: TEdit
          Left = 426
          Top = 78
          Width = 60
          Height = 21
          Hint = 'F820'
        end
        object UCycleTest: TLabel
          Left = 492
          Top = 82
          Caption = 'u'
          Tag = 2
          FocusControl = pCycleTest
        end
      end
    end
    object pStat: TTabSheet
      Caption = 'Journaux'
      object lbHorloge2: TLabel
        Left = 8
        Top = 12
        Caption = 'Horloge de l''appareil'
      end
      object Date2: TPanel
        Left = 130
        Top = 8
        Width = 170
        Height = 22
        BevelOuter = bvLowered
        Color = clWindow
      end
      object cbDateRel: TCheckBox
        Left = 316
        Top = 10
        Width = 160
        Height = 17
        Caption = 'Dates relatives au PC'
        OnClick = cbDateRelClick
      end
      object btActualiser: TButton
        Left = 494
        Top = 6
        Width = 96
        Height = 25
        Caption = 'Actualiser'
        OnClick = btActualiserClick
      end
      object SgEve: TStringGrid
        Left = 8
        Top = 40
        Width = 584
        Height = 284
        ColCount = 3
        RowCount = 33
        FixedCols = 0
        FixedRows = 1
        DefaultRowHeight = 18
        Hint = 'Journal des '#233'v'#233'nements'
      end
      object pLectureEnCours: TPanel
        Left = 180
        Top = 150
        Width = 240
        Height = 40
        Caption = 'Lecture en cours ...'
        Visible = False
        Color = clInfoBk
      end
    end
  end
  object StatusBar: TStatusBar
    Left = 0
    Top = 421
    Width = 620
    Height = 19
    Panels = <
      item
        Style = psOwnerDraw
        Width = 40
      end
      item
        Style = psOwnerDraw
        Width = 190
      end
      item
        Width = 390
      end>
  end
end
