# Controls shared by every view: the dropdown window, the scroll indicator, the capsule button
# and the segmented pill picker.
moxiwell_sources(
  dropdown.h dropdown.cpp
  scroll_pill.h scroll_pill.cpp
  pills.h pills.cpp
)
moxiwell_qml(ScrollPill.qml PillButtonStyle.qml PillPicker.qml NumberShortcut.qml)
