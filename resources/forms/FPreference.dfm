object FPreference: TFPreference
  Caption = 'Pr'#233'ferences'
  BorderStyle = bsSingle
  BorderIcons = [biSystemMenu]
  Position = poScreenCenter
  ClientWidth = 480
  ClientHeight = 300
  object Pages: TPageControl
    Left = 8
    Top = 8
    Width = 464
    Height = 248
    ActivePage = tsStandard
    object tsStandard: TTabSheet
      Caption = 'Standard'
      object gbCommunication: TGroupBox
        Left = 8
        Top = 4
        Width = 440
        Height = 124
        Caption = 'Communication'
        object lbEssais: TLabel
          Left = 12
          Top = 22
          Caption = 'Nombre d''essais Modem'
        end
        object TapiEssais: TSpinEdit
          Left = 180
          Top = 18
          Width = 64
          Height = 22
          MinValue = 0
          MaxValue = 99
          Value = 3
        end
        object lbAttente: TLabel
          Left = 12
          Top = 48
          Caption = 'Delai entre les essais'
        end
        object TapiAttente: TSpinEdit
          Left = 180
          Top = 44
          Width = 64
          Height = 22
          MinValue = 0
          MaxValue = 9999
          Value = 60
        end
        object lbSecondes: TLabel
          Left = 250
          Top = 48
          Caption = 's'
        end
        object lbPeripherique: TLabel
          Left = 12
          Top = 74
          Caption = 'P'#233'riph'#233'rique'
        end
        object Device: TComboBox
          Left = 120
          Top = 70
          Width = 308
          Height = 22
          Style = csDropDownList
          OnChange = DeviceChange
        end
        object lbPrefixe: TLabel
          Left = 12
          Top = 100
          Caption = 'Pr'#233'fixe modem'
        end
        object PrefixeModem: TEdit
          Left = 120
          Top = 96
          Width = 120
          Height = 22
          Text = ''
        end
      end
      object cbTjVisible: TCheckBox
        Left = 8
        Top = 136
        Width = 300
        Height = 20
        Caption = 'Explorateur toujours Visible'
      end
      object cbSauveMotDePasse: TCheckBox
        Left = 8
        Top = 158
        Width = 300
        Height = 20
        Caption = 'Sauvegarder le mot de passe'
      end
      object cbAnnuaire: TCheckBox
        Left = 8
        Top = 180
        Width = 300
        Height = 20
        Caption = 'Utiliser l''annuaire'
      end
      object LBRegion: TLabel
        Left = 420
        Top = 184
        Caption = 'FR'
        OnClick = LBRegionClick
      end
    end
    object tsTechnicien: TTabSheet
      Caption = 'Technicien'
      object cbHistorique: TCheckBox
        Left = 8
        Top = 12
        Width = 444
        Height = 20
        Caption = 'Utilisation du module de base de donn'#233'es d''historique (logiciel s'#233'par'#233').'
      end
    end
    object TSBrenmar: TTabSheet
      Caption = 'Brenmar'
      object lbBauds: TLabel
        Left = 8
        Top = 16
        Caption = 'Bauds'
      end
      object Baud: TComboBox
        Left = 90
        Top = 12
        Width = 100
        Height = 22
        Style = csDropDownList
        Items.Strings = (
          'Auto'
          '1200'
          '2400'
          '4800'
          '9600')
        ItemIndex = 0
      end
      object lbSimulation: TLabel
        Left = 8
        Top = 44
        Caption = 'Simulation'
      end
      object Simulation: TComboBox
        Left = 90
        Top = 40
        Width = 200
        Height = 22
        Items.Strings = (
          'Orve-V02 16/01/2003'
          'TModemQuorvane'
          'TQel'
          'TK208'
          'TK208:3'
          'AXIOR-V03 110203'
          'TLorim:3')
        Text = ''
      end
      object Trace: TCheckBox
        Left = 8
        Top = 72
        Width = 200
        Height = 20
        Caption = 'Trace'
      end
      object BTConversion: TButton
        Left = 8
        Top = 104
        Width = 200
        Height = 25
        Caption = 'Conversion d''un fichier Dos'
        OnClick = BTConversionClick
      end
    end
    object TSRetD: TTabSheet
      Caption = 'R&&D'
      object TestAutomation: TCheckBox
        Left = 8
        Top = 12
        Width = 200
        Height = 20
        Caption = 'FAutomation'
      end
      object Button1: TButton
        Left = 8
        Top = 44
        Width = 200
        Height = 25
        Caption = 'Cr'#233'ation d''un fichier SAM'
        OnClick = Button1Click
      end
    end
  end
  object btOK: TButton
    Left = 312
    Top = 266
    Width = 75
    Height = 25
    Caption = 'OK'
    Default = True
    ModalResult = mrOk
    OnClick = btOKClick
  end
  object btAnnuler: TButton
    Left = 397
    Top = 266
    Width = 75
    Height = 25
    Caption = 'Annuler'
    Cancel = True
    ModalResult = mrCancel
    OnClick = btAnnulerClick
  end
  object OpenDialog: TOpenDialog
    Filter = '*.kqd|*.kqd|*.*|*.*'
  end
end
