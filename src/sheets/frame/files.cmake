# The frame every side sheet is drawn in (card, backdrop, header, pill button), the setting
# row, the side buttons that open the sheets, and the overlay that shows the open sheet.
moxiwell_sources(sheet_frame.h sheet_frame.cpp)
moxiwell_qml(
  SheetCardBackground.qml
  ModalBackdrop.qml
  SheetHeader.qml
  SheetCard.qml
  SideButtonFace.qml
  SideButtons.qml
  SettingLabel.qml
  SettingRow.qml
  SheetOverlay.qml
)
