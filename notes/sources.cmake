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
