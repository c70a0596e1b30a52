list(APPEND QN_CORE_SOURCES
  notes/NoteLinks.cpp
  notes/NoteSaveText.cpp
  notes/VirtualListBox.cpp
)
