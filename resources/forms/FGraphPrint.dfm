object FGraphPrint: TFGraphPrint
  BorderStyle = bsNone
  ClientWidth = 1024
  ClientHeight = 768
  object Chart: TChart
    Left = 0
    Top = 0
    Width = 1024
    Height = 768
    Align = alClient
    Color = clWhite
    Enabled = False
    AllowZoom = False
    View3D = False
    Legend.Alignment = laTop
    LeftAxis.Automatic = False
    BottomAxis.Automatic = False
  end
end
