# The task form's date row, its reminder menu and the date dropdown.
moxiwell_sources(
  daterules.h daterules.cpp
  datemodels.h datemodels.cpp
)
moxiwell_qml(
  DateRow.qml
  DatePop.qml
  DatePopMonth.qml
  DatePopTime.qml
  DatePopNumbers.qml
  DateReminderMenu.qml
)
