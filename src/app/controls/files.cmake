# Controls shared by every view: the dropdown window, the scroll indicator, the capsule button,
# the segmented pill picker, the view-models' setter helper (rebind.h) and optional numbers
# as QML's number-or-null (nullable.h).
moxiwell_sources(
  dropdown.h dropdown.cpp
  scroll_pill.h scroll_pill.cpp
  pills.h pills.cpp
  rebind.h
  nullable.h
)
moxiwell_qml(ScrollPill.qml PillButtonStyle.qml PillPicker.qml NumberShortcut.qml)
