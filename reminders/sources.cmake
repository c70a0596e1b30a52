list(APPEND QN_CORE_SOURCES
  reminders/AlarmList.cpp
  reminders/AlarmSchedule.cpp
  reminders/AlarmScheduler.cpp
  reminders/MailAddress.cpp
  reminders/MailWorkers.cpp
  reminders/ReminderMail.cpp
  reminders/SmtpMessage.cpp
  reminders/SmtpSendJob.cpp
)
# The window side: the check on the tick, the popup, sound and blinking tray.
list(APPEND QN_GUI_SOURCES
  reminders/ReminderWindow.cpp
  reminders/TBalloon.cpp
)
