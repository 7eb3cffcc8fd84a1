# The settings sheet: its two tabs' rules and view-models, and its views.
moxiwell_sources(settingssheet.h settingssheet.cpp)
moxiwell_qml(
  SettingSwitch.qml
  KeyCaps.qml
  QuitPill.qml
  GeneralTab.qml
  ProfileTab.qml
  SettingsSheet.qml
)
