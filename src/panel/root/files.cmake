# The panel's root view: the card, its content and top strip, the widget column and the
# world frame, with the layout maths and the content's decisions in C++.
moxiwell_sources(
  panel_layout.h panel_layout.cpp
  panel_content_model.h panel_content_model.cpp
  world_foreign.h
)
moxiwell_qml(
  PanelRoot.qml
  PanelCard.qml
  CardShape.qml
  PanelContent.qml
  TopStrip.qml
  WidgetColumn.qml
  WorldFrame.qml
  BottomSlot.qml
)
