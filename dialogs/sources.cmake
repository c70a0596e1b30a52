list(APPEND QN_GUI_SOURCES
  dialogs/DateTimeEdit.cpp
  dialogs/DlgAlarm.cpp
  dialogs/DlgAddTable.cpp
  dialogs/DlgHTMLTip.cpp
  dialogs/DlgHyperlink.cpp
  dialogs/DlgPicture.cpp
  dialogs/DlgSelectLink.cpp
  dialogs/BackupDialogs.cpp
  dialogs/DeletedNoteDialogs.cpp
  dialogs/DialogOptions.cpp
  dialogs/FileChooser.cpp
  dialogs/FolderChooser.cpp
  dialogs/StartupLink.cpp
  dialogs/TabDialogs.cpp
  dialogs/TagDialogs.cpp
  dialogs/FindBar.cpp
)
