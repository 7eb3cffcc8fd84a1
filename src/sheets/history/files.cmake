# The undo toast after a completion, and the history sheet of completed tasks.
moxiwell_sources(
  undo_toast_model.h undo_toast_model.cpp
  history_sheet_model.h history_sheet_model.cpp
)
moxiwell_qml(
  UndoToast.qml
  HistoryDayHeader.qml
  HistoryRow.qml
  HistorySheet.qml
)
