# The panel's root view: the card, its content and top strip, the widget column and the
# world frame, with the layout maths and the content's decisions in C++.
moxiwell_sources(
  panellayout.h panellayout.cpp
  panelcontentmodel.h panelcontentmodel.cpp
  worldforeign.h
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
