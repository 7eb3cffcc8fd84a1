# The panel window: log, timers, state, geometry rules, controller, window and desktop ports.
moxiwell_sources(
  scheduler.h scheduler.cpp
  panel_geometry.h panel_geometry.cpp
  panel_state.h panel_state.cpp
  panel_platform.h
  panel_controller.h panel_controller.cpp panel_controller_layout.cpp
  panel_window.h panel_window.cpp
  desktop_platform.h desktop_platform.cpp
)

