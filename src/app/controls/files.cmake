# Controls shared by every view: the dropdown window and the scroll indicator.
moxiwell_sources(
  dropdown.h dropdown.cpp
  scroll_pill.h scroll_pill.cpp
)
moxiwell_qml(ScrollPill.qml)
