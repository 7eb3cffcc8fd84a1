# The undo toast after a completion, and the history sheet of completed tasks.
moxiwell_sources(
  undotoastmodel.h undotoastmodel.cpp
  historysheetmodel.h historysheetmodel.cpp
)
moxiwell_qml(
  UndoToast.qml
  HistoryDayHeader.qml
  HistoryRow.qml
  HistorySheet.qml
)
