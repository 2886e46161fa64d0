object FAutomation: TFAutomation
  Caption = 'FAutomation'
  object Memo: TMemo
    Align = alClient
    WordWrap = False
    OnKeyPress = MemoKeyPress
    OnDblClick = MemoDblClick
  end
end
