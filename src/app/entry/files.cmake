# Program entry: application info, command-line rules, edit commands, the delegate and the
# panel self-check. (main.cpp belongs to the executable, not the library.)
moxiwell_sources(
  appinfo.h appinfo.cpp
  launch.h launch.cpp
  edit_menu.h edit_menu.cpp
  appdelegate.h appdelegate.cpp
  statusclick.h
  panelcheck.h panelcheck.cpp
  staging.h
  foreigntypes.h
)
# Loaded by the module's smoke test.
moxiwell_qml(Smoke.qml)
