object FJournal: TFJournal
  Caption = 'Journal'
  BorderStyle = bsSizeable
  Position = poScreenCenter
  ClientWidth = 480
  ClientHeight = 340
  object ValueListEditor: TValueListEditor
    Left = 8
    Top = 8
    Width = 464
    Height = 286
  end
  object btExport: TButton
    Left = 8
    Top = 304
    Width = 75
    Height = 25
    Caption = 'Exporter'
    OnClick = btExportClick
  end
  object btImport: TButton
    Left = 91
    Top = 304
    Width = 75
    Height = 25
    Caption = 'Importer'
    OnClick = btImportClick
  end
  object btEfface: TButton
    Left = 174
    Top = 304
    Width = 75
    Height = 25
    Caption = 'Effacer'
    OnClick = btEffaceClick
  end
  object btOK: TButton
    Left = 397
    Top = 304
    Width = 75
    Height = 25
    Caption = 'OK'
    Cancel = True
    ModalResult = mrOk
  end
  object SaveDialog: TSaveDialog
    DefaultExt = 'txt'
    Filter = '*.txt|*.txt'
  end
  object OpenDialog: TOpenDialog
    Filter = '*.txt|*.txt'
  end
end
