object FGrilleTransfert: TFGrilleTransfert
  BorderStyle = bsSingle
  BorderIcons = []
  Caption = 'Transfert d'#39'un fichier'
  ClientWidth = 380
  ClientHeight = 122
  Position = poOwnerFormCenter
  object Image: TImage
    Left = 8
    Top = 12
    Width = 98
    Height = 98
    Transparent = True
  end
  object Label1: TLabel
    Left = 118
    Top = 16
    Width = 254
    Height = 16
    AutoSize = False
  end
  object ProgressBar: TProgressBar
    Left = 118
    Top = 44
    Width = 254
    Height = 18
  end
  object btAnnuler: TButton
    Left = 206
    Top = 82
    Width = 90
    Height = 25
    Caption = 'Annuler'
    Cancel = True
  end
end
