# The dialogs.
list(APPEND QN_GUI_SOURCES
  ui/dialogs/BackupDialogs.cpp
  ui/dialogs/DateTimeEdit.cpp
  ui/dialogs/DeletedNoteDialogs.cpp
  ui/dialogs/DialogOptions.cpp
  ui/dialogs/DlgAddTable.cpp
  ui/dialogs/DlgAlarm.cpp
  ui/dialogs/DlgHTMLTip.cpp
  ui/dialogs/DlgHyperlink.cpp
  ui/dialogs/DlgPicture.cpp
  ui/dialogs/DlgSelectLink.cpp
  ui/dialogs/FileChooser.cpp
  ui/dialogs/FindBar.cpp
  ui/dialogs/FolderChooser.cpp
  ui/dialogs/StartupLink.cpp
  ui/dialogs/TabDialogs.cpp
  ui/dialogs/TagDialogs.cpp
)
