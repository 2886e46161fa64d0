object FAscenseur: TFAscenseur
  BorderStyle = bsSingle
  Caption = 'Man'#339'uvre'
  ClientWidth = 900
  ClientHeight = 560
  ShowHint = True
  object PageControl1: TPageControl
    Left = 6
    Top = 6
    Width = 888
    Height = 528
    object tsGeneral: TTabSheet
      Caption = 'G'#233'n'#233'ral'
      object gbNiveaux: TGroupBox
        Left = 8
        Top = 8
        Width = 360
        Height = 150
        Caption = 'Niveaux'
        object LNIVSUP: TLabel
          Left = 12
          Top = 28
          Caption = 'NIVSUP'
          AutoSize = False
          Width = 150
          Height = 13
          Tag = 1
          FocusControl = NIVSUP
        end
        object NIVSUP: TSpinEdit
          Left = 170
          Top = 24
          Width = 60
          Height = 22
          Hint = 'E002'
          MaxValue = 63
          OnChange = NIVSUPChange
        end
        object LNIVINF: TLabel
          Left = 12
          Top = 58
          Caption = 'NIVINF'
          AutoSize = False
          Width = 150
          Height = 13
          Tag = 1
          FocusControl = NIVINF
        end
        object NIVINF: TSpinEdit
          Left = 170
          Top = 54
          Width = 60
          Height = 22
          Hint = 'E003'
          MaxValue = 63
          OnChange = NIVSUPChange
        end
        object LNivConsulte: TLabel
          Left = 12
          Top = 88
          Caption = 'NivConsulte'
          AutoSize = False
          Width = 150
          Height = 13
          Tag = 1
          FocusControl = NivConsulte
        end
        object NivConsulte: TSpinEdit
          Left = 170
          Top = 84
          Width = 60
          Height = 22
          Hint = 'E009'
          MaxValue = 63
        end
        object lbTempoNiveau: TLabel
          Left = 240
          Top = 88
          Width = 110
          Height = 13
          AutoSize = False
          Caption = ''
        end
        object lbVersionTitre: TLabel
          Left = 12
          Top = 120
          Caption = 'Version de la man'#339'uvre'
        end
        object lbVersion: TLabel
          Left = 170
          Top = 120
          Width = 170
          Height = 13
          AutoSize = False
          Caption = ''
        end
      end
      object gbCompteurs: TGroupBox
        Left = 380
        Top = 8
        Width = 372
        Height = 150
        Caption = 'Compteurs'
        object LCompteurDeparts: TLabel
          Left = 12
          Top = 28
          Caption = 'CompteurDeparts'
          AutoSize = False
          Width = 110
          Height = 13
          Tag = 1
          FocusControl = pCompteurDeparts
        end
        object pCompteurDeparts: TPanel
          Left = 128
          Top = 24
          Width = 80
          Height = 21
          Hint = 'E000'
          Alignment = taLeftJustify
          BevelOuter = bvLowered
          Color = clWindow
        end
        object LCompteurDefauts: TLabel
          Left = 12
          Top = 56
          Caption = 'CompteurDefauts'
          AutoSize = False
          Width = 110
          Height = 13
          Tag = 1
          FocusControl = pCompteurDefauts
        end
        object pCompteurDefauts: TPanel
          Left = 128
          Top = 52
          Width = 80
          Height = 21
          Hint = 'E001'
          Alignment = taLeftJustify
          BevelOuter = bvLowered
          Color = clWindow
        end
        object LCompteur1: TLabel
          Left = 12
          Top = 84
          Caption = 'Compteur1'
          AutoSize = False
          Width = 110
          Height = 13
          Tag = 1
          FocusControl = pCompteur1
        end
        object pCompteur1: TPanel
          Left = 128
          Top = 80
          Width = 80
          Height = 21
          Hint = 'E07E'
          Alignment = taLeftJustify
          BevelOuter = bvLowered
          Color = clWindow
        end
        object btReset: TBitBtn
          Left = 12
          Top = 112
          Width = 200
          Height = 25
          Caption = 'Remise '#224' z'#233'ro des compteurs'
          Hint = '#REMPLIR(0,E000,E001)'
        end
      end
      object gbAfficheurs: TGroupBox
        Left = 8
        Top = 166
        Width = 744
        Height = 120
        Caption = 'Afficheurs et messages'
        object lbPays: TLabel
          Left = 12
          Top = 28
          Caption = 'Codes des afficheurs'
        end
        object cbPaysRept: TComboBox
          Left = 170
          Top = 24
          Width = 180
          Height = 21
          Style = csDropDownList
          OnChange = cbPaysReptChange
          Items.Strings = (
  'Hex (Not standard)'
  'Francais'
  'English'
  'Deutsch'
  'SPAN')
        end
        object lbLangue: TLabel
          Left = 12
          Top = 58
          Caption = 'Langue des messages'
        end
        object cbLangCrep: TComboBox
          Left = 170
          Top = 54
          Width = 180
          Height = 21
          Style = csDropDownList
          OnChange = cbLangCrepChange
          Items.Strings = (
  '(Hors standard:Hexa)'
  'Fran'#231'ais'
  'English'
  'Deutsch'
  'Espa'#241'ol')
        end
        object cbDefilant: TCheckBox
          Left = 170
          Top = 86
          Width = 180
          Height = 17
          Caption = 'Afficheurs d'#233'filants'
          OnClick = cbDefilantClick
        end
        object LMessageHS: TLabel
          Left = 380
          Top = 28
          Caption = 'MessageHS'
          AutoSize = False
          Width = 120
          Height = 13
          Tag = 1
          FocusControl = cbMsgHS
        end
        object cbMsgHS: TComboBox
          Left = 506
          Top = 24
          Width = 220
          Height = 21
          Style = csDropDownList
          Hint = 'E00B'
        end
      end
    end
    object tsEtages: TTabSheet
      Caption = #201'tages'
      object btCopie1: TBitBtn
        Left = 8
        Top = 6
        Width = 220
        Height = 25
        Caption = 'Copier l''afficheur du 1er niveau'
        Hint = '#Remplir(00,E028)'
        OnClick = btCopie2Click
      end
      object btCopie2: TBitBtn
        Left = 236
        Top = 6
        Width = 220
        Height = 25
        Caption = 'Copier la porte du 1er niveau'
        Hint = '#Remplir(00,E048)'
        OnClick = btCopie2Click
      end
      object cbCompacte: TCheckBox
        Left = 470
        Top = 10
        Width = 220
        Height = 17
        Caption = 'Quatre niveaux par octet'
        Hint = 'E005.3'
        OnClick = NIVSUPChange
      end
      object lbCol0: TLabel
        Left = 12
        Top = 56
        Caption = 'Niv.'
      end
      object lbCol1: TLabel
        Left = 52
        Top = 56
        Caption = 'Afficheur'
      end
      object lbCol2: TLabel
        Left = 194
        Top = 56
        Caption = 'Niv.'
      end
      object lbCol3: TLabel
        Left = 234
        Top = 56
        Caption = 'Porte'
      end
      object lbCol4: TLabel
        Left = 354
        Top = 56
        Caption = 'Gong'
      end
      object lbCol5: TLabel
        Left = 504
        Top = 56
        Caption = 'Tempo'
      end
      object lbCol6: TLabel
        Left = 550
        Top = 56
        Caption = 'Niv.'
      end
      object lbCol7: TLabel
        Left = 590
        Top = 56
        Caption = 'Cab.'
      end
      object lbCol10: TLabel
        Left = 710
        Top = 56
        Caption = 'Park.'
      end
      object lbCabBis: TLabel
        Left = 750
        Top = 56
        Caption = 'Cab. 2'
      end
      object lbMonteeBis: TLabel
        Left = 790
        Top = 56
        Caption = 'Mont. 2'
      end
      object lbDescenteBis: TLabel
        Left = 834
        Top = 56
        Caption = 'Desc. 2'
      end
      object imPalM: TImage
        Left = 630
        Top = 40
        Width = 32
        Height = 32
        Center = True
        Hint = ''
      end
      object imPalD: TImage
        Left = 670
        Top = 40
        Width = 32
        Height = 32
        Center = True
        Hint = ''
      end
      object sbEtages: TScrollBox
        Left = 4
        Top = 76
        Width = 876
        Height = 420
        object PnRept: TPanel
          Left = 0
          Top = 0
          Width = 180
          Height = 25
          BevelOuter = bvNone
          object rNiveau: TLabel
            Left = 4
            Top = 2
            Width = 32
            Height = 21
            Caption = '0'
            Alignment = taRightJustify
            AutoSize = False
          end
          object rAff: TComboBox
            Left = 44
            Top = 2
            Width = 130
            Height = 21
            Style = csDropDownList
            Hint = 'E028'
          end
        end
        object PnPortes: TPanel
          Left = 182
          Top = 0
          Width = 360
          Height = 25
          BevelOuter = bvNone
          object rNiveauP: TLabel
            Left = 4
            Top = 2
            Width = 32
            Height = 21
            Caption = '0'
            Alignment = taRightJustify
            AutoSize = False
          end
          object rPorte: TComboBox
            Left = 44
            Top = 2
            Width = 114
            Height = 21
            Style = csDropDownList
            Hint = 'E048'
            Items.Strings = (
  '00=Aucune'
  '01=Porte A'
  '02=Porte B'
  '03=Portes A et B'
  '04=Porte A, B en secours')
          end
          object rGong: TComboBox
            Left = 162
            Top = 2
            Width = 150
            Height = 21
            Style = csDropDownList
            Hint = 'E068'
            Items.Strings = (
  '00=Sans'
  '01=Gong simple'
  '02=Gong double'
  '03=Synth'#232'se vocale')
          end
          object rTempo: TEdit
            Left = 318
            Top = 2
            Width = 36
            Height = 21
            Hint = 'E080'
          end
        end
        object PnAppels: TPanel
          Left = 544
          Top = 0
          Width = 320
          Height = 25
          BevelOuter = bvNone
          object rNiveauA: TLabel
            Left = 4
            Top = 2
            Width = 32
            Height = 21
            Caption = '0'
            Alignment = taRightJustify
            AutoSize = False
          end
          object rCab: TCheckBox
            Left = 46
            Top = 4
            Width = 20
            Height = 17
            Hint = 'E010.0'
          end
          object rMontee: TCheckBox
            Left = 86
            Top = 4
            Width = 20
            Height = 17
            Hint = 'E013.0'
          end
          object rDescente: TCheckBox
            Left = 126
            Top = 4
            Width = 20
            Height = 17
            Hint = 'E016.0'
          end
          object rParking: TCheckBox
            Left = 166
            Top = 4
            Width = 20
            Height = 17
            Hint = 'E01A.0'
          end
          object rCabBis: TCheckBox
            Left = 206
            Top = 4
            Width = 20
            Height = 17
            Hint = 'E010.4'
          end
          object rMonteeBis: TCheckBox
            Left = 250
            Top = 4
            Width = 20
            Height = 17
            Hint = 'E013.4'
          end
          object rDescenteBis: TCheckBox
            Left = 294
            Top = 4
            Width = 20
            Height = 17
            Hint = 'E016.4'
          end
        end
      end
    end
    object tsOptions: TTabSheet
      Caption = 'Options'
      object gbFonctions: TGroupBox
        Left = 8
        Top = 8
        Width = 360
        Height = 170
        Caption = 'Fonctionnement'
        object BLOCAG: TCheckBox
          Left = 12
          Top = 24
          Width = 300
          Height = 17
          Hint = 'E005.0'
          OnClick = CacherParametres
        end
        object DPLX: TCheckBox
          Left = 12
          Top = 50
          Width = 300
          Height = 17
          Hint = 'E005.1'
          OnClick = CacherParametres
        end
        object APCL: TCheckBox
          Left = 12
          Top = 76
          Width = 300
          Height = 17
          Hint = 'E005.2'
        end
        object DSERVS: TCheckBox
          Left = 12
          Top = 102
          Width = 300
          Height = 17
          Hint = 'E005.4'
          OnClick = DSERVSClick
        end
        object TRAPM: TCheckBox
          Left = 12
          Top = 128
          Width = 300
          Height = 17
          Hint = 'E006.0'
          OnClick = TRAPMClick
        end
      end
      object gbTempos: TGroupBox
        Left = 380
        Top = 8
        Width = 372
        Height = 170
        Caption = 'Temporisations et op'#233'rateurs'
        object LTPRAU: TLabel
          Left = 12
          Top = 28
          Caption = 'TPRAU'
          AutoSize = False
          Width = 150
          Height = 13
          Tag = 1
          FocusControl = TPRAU
        end
        object TPRAU: TEdit
          Left = 170
          Top = 24
          Width = 60
          Height = 21
          Hint = 'E007'
        end
        object UTPRAU: TLabel
          Left = 238
          Top = 28
          Caption = 'mn'
        end
        object lbUnite: TLabel
          Left = 12
          Top = 58
          Caption = 'Unit'#233' du retour automatique'
        end
        object UTPRAU2: TLabel
          Left = 200
          Top = 58
          Caption = 'mn'
        end
        object LNBOPER: TLabel
          Left = 12
          Top = 88
          Caption = 'NBOPER'
          AutoSize = False
          Width = 150
          Height = 13
          Tag = 1
          FocusControl = NBOPER
        end
        object NBOPER: TSpinEdit
          Left = 170
          Top = 84
          Width = 60
          Height = 22
          Hint = 'E008'
          MaxValue = 2
          OnChange = NBOPERChange
        end
        object LNIVRAU: TLabel
          Left = 12
          Top = 122
          Caption = 'NIVRAU'
          AutoSize = False
          Width = 150
          Height = 13
          Tag = 1
          FocusControl = NIVRAU
        end
        object NIVRAU: TComboBox
          Left = 170
          Top = 118
          Width = 60
          Height = 21
          Style = csDropDownList
          Hint = 'E004'
        end
      end
    end
    object tsOper1: TTabSheet
      Caption = 'Op'#233'rateur 1'
      object LTempoOper1: TLabel
        Left = 12
        Top = 20
        Caption = 'TempoOper1'
        AutoSize = False
        Width = 150
        Height = 13
        Tag = 1
        FocusControl = pTempoOper1
      end
      object pTempoOper1: TEdit
        Left = 168
        Top = 16
        Width = 80
        Height = 21
        Hint = 'E00C'
      end
      object UTempoOper1: TLabel
        Left = 254
        Top = 20
        Caption = 'u'
        Tag = 2
        FocusControl = pTempoOper1
      end
    end
    object tsOper2: TTabSheet
      Caption = 'Op'#233'rateur 2'
      object LTempoOper2: TLabel
        Left = 12
        Top = 20
        Caption = 'TempoOper2'
        AutoSize = False
        Width = 150
        Height = 13
        Tag = 1
        FocusControl = pTempoOper2
      end
      object pTempoOper2: TEdit
        Left = 168
        Top = 16
        Width = 80
        Height = 21
        Hint = 'E00D'
      end
      object UTempoOper2: TLabel
        Left = 254
        Top = 20
        Caption = 'u'
        Tag = 2
        FocusControl = pTempoOper2
      end
    end
    object tsGroupe: TTabSheet
      Caption = 'Groupe'
      object LGroupe: TLabel
        Left = 12
        Top = 20
        Caption = 'Groupe'
        AutoSize = False
        Width = 150
        Height = 13
        Tag = 1
        FocusControl = cbGroupe
      end
      object cbGroupe: TComboBox
        Left = 170
        Top = 16
        Width = 120
        Height = 21
        Style = csDropDownList
        Hint = 'E00A'
      end
    end
  end
  object StatusBar: TStatusBar
    Left = 0
    Top = 541
    Width = 900
    Height = 19
    Panels = <
      item
        Style = psOwnerDraw
        Width = 40
      end
      item
        Style = psOwnerDraw
        Width = 300
      end
      item
        Width = 400
      end>
  end
end
