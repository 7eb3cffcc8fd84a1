# The task form's date row, its reminder menu and the date dropdown.
moxiwell_sources(
  date_rules.h date_rules.cpp
  date_models.h date_models.cpp
)
moxiwell_qml(
  DateRow.qml
  DatePop.qml
  DatePopMonth.qml
  DatePopTime.qml
  DatePopNumbers.qml
  DateReminderMenu.qml
)
