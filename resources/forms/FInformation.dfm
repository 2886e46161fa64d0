object FInformation: TFInformation
  Caption = 'Informations'
  BorderStyle = bsDialog
  FormStyle = fsStayOnTop
  Position = poOwnerFormCenter
  ClientWidth = 390
  ClientHeight = 64
  object Panel1: TPanel
    BevelOuter = bvNone
    Align = alClient
  end
end
