object FDefaut: TFDefaut
  Caption = 'Liste des d'#233'fauts'
  Position = poScreenCenter
  ClientWidth = 360
  ClientHeight = 420
  object vlDefauts: TValueListEditor
    Align = alClient
  end
end
