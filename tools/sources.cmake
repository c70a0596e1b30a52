list(APPEND QN_CORE_SOURCES
  tools/TitleCut.cpp
)
list(APPEND QN_GUI_SOURCES
  tools/NoteTitle.cpp
  tools/ODrawLBox.cpp
  tools/SideBarHeader.cpp
  tools/ToolbarSearch.cpp
)
