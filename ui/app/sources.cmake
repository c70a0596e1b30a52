# The program: its frame, the commands behind the menus, the store's watch.
list(APPEND QN_GUI_SOURCES
  ui/app/EditCommands.cpp
  ui/app/FileCommands.cpp
  ui/app/FocusCommands.cpp
  ui/app/InsertCommands.cpp
  ui/app/MainFrame.cpp
  ui/app/OrganiseCommands.cpp
  ui/app/QuillnoteApp.cpp
  ui/app/ReminderCommands.cpp
  ui/app/StoreWatch.cpp
  ui/app/ToolCommands.cpp
  ui/app/TrayIcon.cpp
)
