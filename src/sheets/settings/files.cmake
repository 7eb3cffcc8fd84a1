# The settings sheet: its two tabs' rules and view-models, and its views.
moxiwell_sources(settings_sheet.h settings_sheet.cpp)
moxiwell_qml(
  SettingSwitch.qml
  KeyCaps.qml
  QuitPill.qml
  GeneralTab.qml
  ProfileTab.qml
  SettingsSheet.qml
)
