# The task list: its rows (sections, group blocks, done today), the drag and link gestures,
# the group frame and the selection bar.
moxiwell_sources(
  task_list_model.h task_list_model.cpp
  drag_controller.h drag_controller.cpp
  group_actions.h group_actions.cpp
)
moxiwell_qml(
  TaskList.qml
  TaskListDelegate.qml
  TaskListRow.qml
  TaskListOverlay.qml
  GroupFrame.qml
  GroupFramePiece.qml
  SelectionBar.qml
  SoftShadow.qml
)
