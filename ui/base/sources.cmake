# What every part of the window builds on: the context, the command ids and
# their registry, the menus, the icons, the help book and the event log.
list(APPEND QN_GUI_SOURCES
  ui/base/AppCommands.cpp
  ui/base/AppContext.cpp
  ui/base/AppEvents.cpp
  ui/base/HelpBook.cpp
  ui/base/Icons.cpp
  ui/base/MainMenu.cpp
)
