# Controls shared by every view: the dropdown window, the scroll indicator, the capsule button,
# the segmented pill picker and the view-models' setter helper (rebind.h).
moxiwell_sources(
  dropdown.h dropdown.cpp
  scroll_pill.h scroll_pill.cpp
  pills.h pills.cpp
  rebind.h
)
moxiwell_qml(ScrollPill.qml PillButtonStyle.qml PillPicker.qml NumberShortcut.qml)
