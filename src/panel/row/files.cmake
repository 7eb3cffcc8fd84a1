# The task row: its view-model and rules, the row, its meta line, subtask peek, link handle,
# selection box and context menu.
moxiwell_sources(
  row_rules.h row_rules.cpp
  task_row_model.h task_row_model.cpp
)
moxiwell_qml(
  TaskRow.qml RowEditorSlot.qml RowGestures.qml RowCheck.qml PriorityMark.qml RowMenu.qml RowMenuItem.qml
  Meta.qml MetaLabel.qml SubtaskPeek.qml LinkHandle.qml SelectBox.qml AccentBox.qml HelpTip.qml
)
