object InputQuery: TForm
  BorderStyle = bsDialog
  Position = poOwnerFormCenter
  ActiveControl = Edition
  object Invite: TLabel
    WordWrap = True
  end
  object Edition: TEdit
  end
  object OK: TButton
    Caption = 'OK'
    Default = True
    ModalResult = mrOk
  end
  object Annuler: TButton
    Caption = 'Annuler'
    Cancel = True
    ModalResult = mrCancel
  end
end
