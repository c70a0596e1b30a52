list(APPEND QN_GUI_SOURCES
  app/AppCommands.cpp
  app/AppContext.cpp
  app/AppEvents.cpp
  app/EditCommands.cpp
  app/FocusCommands.cpp
  app/InsertCommands.cpp
  app/MainFrame.cpp
  app/MainMenu.cpp
  app/OrganiseCommands.cpp
  app/ReminderCommands.cpp
  app/StoreWatch.cpp
  app/QuillnoteApp.cpp
  app/ToolCommands.cpp
  app/TrayIcon.cpp
)
