# Desk widgets: the card's view-model and views, and the widget windows on X11.
moxiwell_sources(
  desk_card.h desk_card.cpp
  desk_x11.h desk_x11.cpp
)
moxiwell_qml(
  DeskWidgetView.qml
  DeskCardBackground.qml
  DeskCardHeader.qml
  DeskCardMeta.qml
  DeskCardDetails.qml
  DeskCardActions.qml
  DeskRoundButton.qml
)
