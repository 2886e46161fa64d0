object FBix: TFBix
  BorderStyle = bsSingle
  Caption = 'Module Bix'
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
      Caption = 'Transmetteur'
      object gbEtat: TGroupBox
        Left = 8
        Top = 8
        Width = 280
        Height = 150
        Caption = #201'tat'
        object LEtatAppel: TLabel
          Left = 10
          Top = 26
          Caption = 'EtatAppel'
          AutoSize = False
          Width = 110
          Height = 13
          Tag = 1
          FocusControl = pEtatAppel
        end
        object pEtatAppel: TPanel
          Left = 126
          Top = 22
          Width = 140
          Height = 21
          Hint = 'F904'
          Alignment = taLeftJustify
          BevelOuter = bvLowered
          Color = clWindow
        end
        object LNbAppels: TLabel
          Left = 10
          Top = 54
          Caption = 'NbAppels'
          AutoSize = False
          Width = 110
          Height = 13
          Tag = 1
          FocusControl = pNbAppels
        end
        object pNbAppels: TPanel
          Left = 126
          Top = 50
          Width = 80
          Height = 21
          Hint = 'F905'
          Alignment = taLeftJustify
          BevelOuter = bvLowered
          Color = clWindow
        end
        object UNbAppels: TLabel
          Left = 212
          Top = 54
          Caption = 'u'
          Tag = 2
          FocusControl = pNbAppels
        end
        object LNTest: TLabel
          Left = 10
          Top = 82
          Caption = 'NTest'
          AutoSize = False
          Width = 110
          Height = 13
          Tag = 1
          FocusControl = pNTest
        end
        object pNTest: TPanel
          Left = 126
          Top = 78
          Width = 60
          Height = 21
          Hint = 'F81F'
          Alignment = taLeftJustify
          BevelOuter = bvLowered
          Color = clWindow
        end
      end
      object gbAlarme: TGroupBox
        Left = 296
        Top = 8
        Width = 300
        Height = 150
        Caption = 'Alarme'
        object btClef: TButton
          Left = 12
          Top = 22
          Width = 130
          Height = 25
          Caption = 'Coup de clef'
          Hint = 'Acquitte l''alarme sur la centrale'
          OnClick = btClefClick
        end
        object bbNtest10: TBitBtn
          Left = 156
          Top = 22
          Width = 130
          Height = 25
          Caption = 'Test phonie'
          Hint = '#Ecrire(10,F81F)'
          OnClick = bbNtest10Click
        end
        object pAlarme: TPanel
          Left = 14
          Top = 58
          Width = 15
          Height = 15
          Hint = 'F8CE.0'
          BevelOuter = bvNone
          BorderStyle = bsSingle
          ParentColor = True
        end
        object LAlarme: TLabel
          Left = 36
          Top = 59
          Caption = 'Alarme'
          AutoSize = False
          Width = 150
          Height = 13
          Tag = 1
          FocusControl = pAlarme
        end
        object pAppel: TPanel
          Left = 14
          Top = 78
          Width = 15
          Height = 15
          Hint = 'F8CE.3'
          BevelOuter = bvNone
          BorderStyle = bsSingle
          ParentColor = True
        end
        object LAppel: TLabel
          Left = 36
          Top = 79
          Caption = 'Appel'
          AutoSize = False
          Width = 150
          Height = 13
          Tag = 1
          FocusControl = pAppel
        end
        object pLigne: TPanel
          Left = 14
          Top = 98
          Width = 15
          Height = 15
          Hint = 'F8CE.5'
          BevelOuter = bvNone
          BorderStyle = bsSingle
          ParentColor = True
        end
        object LLigne: TLabel
          Left = 36
          Top = 99
          Caption = 'Ligne'
          AutoSize = False
          Width = 150
          Height = 13
          Tag = 1
          FocusControl = pLigne
        end
        object lbFormatJournal: TLabel
          Left = 200
          Top = 60
          Caption = '%s (%s) par'
          Visible = False
        end
        object lbTestPho: TLabel
          Left = 200
          Top = 76
          Caption = 'Test phonie'
          Visible = False
        end
        object lbStop: TLabel
          Left = 200
          Top = 92
          Caption = 'Stop'
          Visible = False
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
          Hint = 'F802'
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
          Hint = 'F80A'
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
          Hint = 'F812'
        end
        object LCycleTest: TLabel
          Left = 310
          Top = 26
          Caption = 'CycleTest'
          AutoSize = False
          Width = 110
          Height = 13
          Tag = 1
          FocusControl = pCycleTest
        end
        object pCycleTest: TEdit
          Left = 426
          Top = 22
          Width = 60
          Height = 21
          Hint = 'F81A'
        end
        object UCycleTest: TLabel
          Left = 492
          Top = 26
          Caption = 'u'
          Tag = 2
          FocusControl = pCycleTest
        end
        object LFiltreAlarme: TLabel
          Left = 310
          Top = 54
          Caption = 'FiltreAlarme'
          AutoSize = False
          Width = 110
          Height = 13
          Tag = 1
          FocusControl = pFiltreAlarme
        end
        object pFiltreAlarme: TEdit
          Left = 426
          Top = 50
          Width = 60
          Height = 21
          Hint = 'F81C'
        end
        object UFiltreAlarme: TLabel
          Left = 492
          Top = 54
          Caption = 'u'
          Tag = 2
          FocusControl = pFiltreAlarme
        end
        object LNbSonneries: TLabel
          Left = 310
          Top = 82
          Caption = 'NbSonneries'
          AutoSize = False
          Width = 110
          Height = 13
          Tag = 1
          FocusControl = pNbSonneries
        end
        object pNbSonneries: TEdit
          Left = 426
          Top = 78
          Width = 60
          Height = 21
          Hint = 'F81D'
        end
        object UNbSonneries: TLabel
          Left = 492
          Top = 82
          Caption = 'u'
          Tag = 2
          FocusControl = pNbSonneries
        end
        object LVersion: TLabel
          Left = 310
          Top = 110
          Caption = 'Version'
          AutoSize = False
          Width = 110
          Height = 13
          Tag = 1
          FocusControl = pVersion
        end
        object pVersion: TPanel
          Left = 426
          Top = 106
          Width = 60
          Height = 21
          Hint = 'F800'
          Alignment = taLeftJustify
          BevelOuter = bvLowered
          Color = clWindow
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
        Width = 376
        Height = 284
        ColCount = 3
        RowCount = 33
        FixedCols = 0
        FixedRows = 1
        DefaultRowHeight = 18
        Hint = 'Journal des '#233'v'#233'nements'
      end
      object SgDem: TStringGrid
        Left = 396
        Top = 40
        Width = 188
        Height = 284
        ColCount = 2
        RowCount = 33
        FixedCols = 0
        FixedRows = 1
        DefaultRowHeight = 18
        Hint = 'Demandes par heure sur les 32 derni'#232'res heures'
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
