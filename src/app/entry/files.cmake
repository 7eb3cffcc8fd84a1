# Program entry: application info, command-line rules, edit commands, the delegate and the
# panel self-check. (main.cpp belongs to the executable, not the library.)
moxiwell_sources(
  app_info.h app_info.cpp
  launch.h launch.cpp
  edit_menu.h edit_menu.cpp
  app_delegate.h app_delegate.cpp
  status_click.h
  panel_check.h panel_check.cpp
  staging.h
  foreign_types.h
)
# Loaded by the module's smoke test.
moxiwell_qml(Smoke.qml)
