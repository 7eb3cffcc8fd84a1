# The task list: its rows (sections, group blocks, done today), the drag and link gestures,
# the group frame and the selection bar.
moxiwell_sources(
  tasklistmodel.h tasklistmodel.cpp
  dragcontroller.h dragcontroller.cpp
  groupactions.h groupactions.cpp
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
