# Application settings, and reminders shown as desktop notifications.
moxiwell_sources(
  appsettings.h appsettings.cpp
  reminders.h reminders.cpp
)
