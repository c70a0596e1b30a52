list(APPEND QN_CORE_SOURCES
  notes/FileInserter.cpp
  notes/InsertHtml.cpp
  notes/JpegThumbnail.cpp
  notes/NoteLinks.cpp
  notes/NoteSaveText.cpp
  notes/NoteSearch.cpp
  notes/PictureFetch.cpp
  notes/VirtualListBox.cpp
)
list(APPEND QN_GUI_SOURCES
  notes/Cal.cpp
  notes/HTMLListBox.cpp
  notes/HTMLNoteView.cpp
  notes/NoteContainer.cpp
  notes/NotePane.cpp
  notes/NoteTab.cpp
  notes/QuillnoteView.cpp
)
