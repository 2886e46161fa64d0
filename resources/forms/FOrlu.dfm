object FOrlu: TFOrlu
  BorderStyle = bsSingle
  Caption = 'Module Orlu'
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
      Caption = 'Station'
      object gbEtat: TGroupBox
        Left = 8
        Top = 8
        Width = 280
        Height = 150
        Caption = #201'tat'
        object LNbAlarmes: TLabel
          Left = 10
          Top = 26
          Caption = 'NbAlarmes'
          AutoSize = False
          Width = 110
          Height = 13
          Tag = 1
          FocusControl = pNbAlarmes
        end
        object pNbAlarmes: TPanel
          Left = 126
          Top = 22
          Width = 80
          Height = 21
          Hint = 'F907'
          Alignment = taLeftJustify
          BevelOuter = bvLowered
          Color = clWindow
        end
        object UNbAlarmes: TLabel
          Left = 212
          Top = 26
          Caption = 'u'
          Tag = 2
          FocusControl = pNbAlarmes
        end
        object LDerniereAlarme: TLabel
          Left = 10
          Top = 54
          Caption = 'DerniereAlarme'
          AutoSize = False
          Width = 110
          Height = 13
          Tag = 1
          FocusControl = pDerniereAlarme
        end
        object pDerniereAlarme: TPanel
          Left = 126
          Top = 50
          Width = 140
          Height = 21
          Hint = 'F904'
          Alignment = taLeftJustify
          BevelOuter = bvLowered
          Color = clWindow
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
        object BbNtest10: TBitBtn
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
          Hint = 'F87E.0'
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
          Hint = 'F87E.3'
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
        object pPorte: TPanel
          Left = 14
          Top = 98
          Width = 15
          Height = 15
          Hint = 'F87E.5'
          BevelOuter = bvNone
          BorderStyle = bsSingle
          ParentColor = True
        end
        object LPorte: TLabel
          Left = 36
          Top = 99
          Caption = 'Porte'
          AutoSize = False
          Width = 150
          Height = 13
          Tag = 1
          FocusControl = pPorte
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
      object gbCommandes: TGroupBox
        Left = 8
        Top = 164
        Width = 280
        Height = 160
        Caption = 'Commandes'
        object bbResetArmoire: TBitBtn
          Left = 12
          Top = 24
          Width = 180
          Height = 25
          Caption = 'R'#233'initialiser l''armoire'
        end
        object bbOuvPorte: TBitBtn
          Left = 12
          Top = 56
          Width = 180
          Height = 25
          Caption = 'Ouvrir la porte'
        end
      end
      object gbParametres: TGroupBox
        Left = 296
        Top = 164
        Width = 300
        Height = 160
        Caption = 'Param'#232'tres'
        object LNumeroStation: TLabel
          Left = 10
          Top = 26
          Caption = 'NumeroStation'
          AutoSize = False
          Width = 110
          Height = 13
          Tag = 1
          FocusControl = pNumeroStation
        end
        object pNumeroStation: TPanel
          Left = 126
          Top = 22
          Width = 60
          Height = 21
          Hint = 'F802'
          Alignment = taLeftJustify
          BevelOuter = bvLowered
          Color = clWindow
        end
        object LAdresse: TLabel
          Left = 10
          Top = 54
          Caption = 'Adresse'
          AutoSize = False
          Width = 110
          Height = 13
          Tag = 1
          FocusControl = pAdresse
        end
        object pAdresse: TEdit
          Left = 126
          Top = 50
          Width = 150
          Height = 21
          Hint = 'F808'
        end
        object LVersion: TLabel
          Left = 10
          Top = 82
          Caption = 'Version'
          AutoSize = False
          Width = 110
          Height = 13
          Tag = 1
          FocusControl = pVersion
        end
        object pVersion: TPanel
          Left = 126
          Top = 78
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
