# Application settings, and reminders shown as desktop notifications.
moxiwell_sources(
  app_settings.h app_settings.cpp
  reminders.h reminders.cpp
)
