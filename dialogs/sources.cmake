list(APPEND QN_GUI_SOURCES
  dialogs/DlgAddTable.cpp
  dialogs/DlgHTMLTip.cpp
  dialogs/DlgHyperlink.cpp
  dialogs/DlgPicture.cpp
  dialogs/DlgSelectLink.cpp
  dialogs/FileChooser.cpp
  dialogs/FindBar.cpp
)
