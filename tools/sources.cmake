list(APPEND QN_CORE_SOURCES
  tools/DesktopEntry.cpp
  tools/HelpMap.cpp
  tools/NoteMail.cpp
  tools/PrintPage.cpp
  tools/TipCycle.cpp
  tools/TitleCut.cpp
)
list(APPEND QN_GUI_SOURCES
  tools/HelpBook.cpp
  tools/NoteTitle.cpp
  tools/NoteTools.cpp
  tools/PrintNote.cpp
  tools/ODrawLBox.cpp
  tools/SideBarHeader.cpp
  tools/ToolbarSearch.cpp
)
