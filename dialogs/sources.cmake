list(APPEND QN_GUI_SOURCES
  dialogs/DateTimeEdit.cpp
  dialogs/DlgAlarm.cpp
  dialogs/DlgAddTable.cpp
  dialogs/DlgHyperlink.cpp
  dialogs/DlgPicture.cpp
  dialogs/DlgSelectLink.cpp
  dialogs/FileChooser.cpp
  dialogs/FindBar.cpp
)
