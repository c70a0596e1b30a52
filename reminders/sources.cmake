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
