# The panel window: log, timers, state, geometry rules, controller, window and desktop ports.
moxiwell_sources(
  applog.h applog.cpp
  scheduler.h scheduler.cpp
  panelgeometry.h panelgeometry.cpp
  panelstate.h panelstate.cpp
  panelplatform.h
  panelcontroller.h panelcontroller.cpp panelcontroller_layout.cpp
  panelwindow.h panelwindow.cpp
  desktopplatform.h desktopplatform.cpp
)

