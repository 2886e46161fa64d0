object FVariateur: TForm
  Left = 120
  Top = 80
  BorderStyle = bsSingle
  Caption = 'Variateur 1 - Param'#232'tres'
  ClientHeight = 320
  ClientWidth = 460
  Color = clBtnFace
  Font.Charset = DEFAULT_CHARSET
  Font.Color = clWindowText
  Font.Height = -11
  Font.Name = 'MS Sans Serif'
  Font.Style = []
  OldCreateOrder = False
  ShowHint = True
  PixelsPerInch = 96
  TextHeight = 13
  object LTitre: TLabel
    Left = 8
    Top = 8
    Width = 180
    Height = 16
    AutoSize = False
    Caption = 'Variateur de fr'#233'quence'
    Font.Charset = DEFAULT_CHARSET
    Font.Color = clNavy
    Font.Height = -13
    Font.Name = 'MS Sans Serif'
    Font.Style = [fsBold]
    ParentFont = False
  end
  object Lampe: TPanel
    Left = 420
    Top = 8
    Width = 15
    Height = 15
    Hint = '1A02.3'
    BevelOuter = bvNone
    BorderStyle = bsSingle
    Color = clLime
    TabOrder = 0
  end
  object Logo: TImage
    Left = 392
    Top = 6
    Width = 16
    Height = 16
    Stretch = True
    Picture.Data = {
      0A544A504547496D61676541010000FFD8FFE000104A46494600010100000100
      010000FFDB0043000302020302020303030304030304050805050404050A0707
      06080C0A0C0C0B0A0B0B0D0E12100D0E110E0B0B1016101113141515150C0F17
      1816141812141514FFDB00430103040405040509050509140D0B0D1414141414
      1414141414141414141414141414141414141414141414141414141414141414
      14141414141414141414141414FFC00011080010001003011100021101031101
      FFC400160001010100000000000000000000000000000708FFC4001810000203
      000000000000000000000000000015015262FFC4001601010101000000000000
      00000000000000000804FFC40016110003000000000000000000000000000000
      1662FFDA000C03010002110311003F00CB0F62C664B92F86EA0F62C12E437513
      C7BA2F34B922C6EA0F7412E43751FFD9}
  end
  object PageControl1: TPageControl
    Left = 8
    Top = 32
    Width = 444
    Height = 250
    ActivePage = TabSheet1
    TabOrder = 1
    object TabSheet1: TTabSheet
      Caption = 'Param'#232'tres'
      object LVitesse: TLabel
        Tag = 1
        Left = 12
        Top = 16
        Width = 80
        Height = 13
        Caption = 'Vitesse'
        FocusControl = pVitesse
      end
      object pVitesse: TEdit
        Left = 112
        Top = 12
        Width = 70
        Height = 21
        Hint = 'F8CE'
        TabOrder = 0
        Text = '1500'
        OnKeyPress = ToucheFrappee
      end
      object UVitesse: TLabel
        Tag = 2
        Left = 192
        Top = 16
        Width = 30
        Height = 13
        Caption = 'tr/min'
        FocusControl = pVitesse
      end
      object eAcceleration: TLabeledEdit
        Left = 112
        Top = 56
        Width = 70
        Height = 21
        EditLabel.Width = 62
        EditLabel.Height = 13
        EditLabel.Caption = 'Acc'#233'l'#233'ration'
        Hint = 'F8D0'
        TabOrder = 1
      end
      object cbMode: TComboBox
        Left = 112
        Top = 88
        Width = 120
        Height = 21
        Style = csDropDownList
        ItemHeight = 13
        TabOrder = 2
        Items.Strings = (
          'Arr'#234't'
          'Marche avant'
          'Marche arri'#232're')
      end
      object seRampe: TSpinEdit
        Left = 112
        Top = 120
        Width = 70
        Height = 22
        MaxValue = 99
        MinValue = 0
        TabOrder = 3
        Value = 12
        OnChange = Change
      end
      object chkFrein: TCheckBox
        Left = 12
        Top = 156
        Width = 150
        Height = 17
        Caption = 'Frein actif'
        Checked = True
        State = cbChecked
        TabOrder = 4
        OnClick = BoutonClick
      end
      object gbSens: TGroupBox
        Left = 250
        Top = 12
        Width = 170
        Height = 80
        Caption = 'Sens'
        TabOrder = 5
        object rbMonte: TRadioButton
          Left = 12
          Top = 22
          Width = 100
          Height = 17
          Caption = 'Mont'#233'e'
          Checked = True
          TabOrder = 0
          TabStop = True
        end
        object rbDescente: TRadioButton
          Left = 12
          Top = 48
          Width = 100
          Height = 17
          Caption = 'Descente'
          TabOrder = 1
        end
      end
      object Voyant: TShape
        Left = 250
        Top = 110
        Width = 24
        Height = 24
        Brush.Color = clRed
        Shape = stCircle
      end
      object Bevel1: TBevel
        Left = 8
        Top = 190
        Width = 420
        Height = 2
        Shape = bsTopLine
      end
      object bbEcrire: TBitBtn
        Left = 340
        Top = 196
        Width = 85
        Height = 25
        Caption = '&Ecrire'
        TabOrder = 6
        OnClick = BoutonClick
      end
    end
    object TabSheet2: TTabSheet
      Caption = 'Entr'#233'es'
      ImageIndex = 1
      object LEntrees: TLabel
        Left = 12
        Top = 16
        Width = 200
        Height = 13
        Caption = 'Entr'#233'es logiques'
      end
    end
  end
  object StatusBar: TStatusBar
    Left = 0
    Top = 301
    Width = 460
    Height = 19
    Panels = <
      item
        Style = psOwnerDraw
        Width = 40
      end
      item
        Text = 'D'#233'faut 0'
        Width = 200
      end>
  end
end
