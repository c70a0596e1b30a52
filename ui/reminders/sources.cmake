# The reminders' window side: the check on the tick, the popup, sound and blinking.
list(APPEND QN_GUI_SOURCES
  ui/reminders/ReminderWindow.cpp
  ui/reminders/TBalloon.cpp
)
