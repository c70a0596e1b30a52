list(APPEND QN_CORE_SOURCES
  notes/JpegThumbnail.cpp
  notes/NoteLinks.cpp
  notes/NoteSaveText.cpp
  notes/VirtualListBox.cpp
)
list(APPEND QN_GUI_SOURCES
  notes/HTMLListBox.cpp
  notes/HTMLNoteView.cpp
  notes/NoteContainer.cpp
  notes/NotePane.cpp
  notes/NoteTab.cpp
  notes/QuillnoteView.cpp
)
