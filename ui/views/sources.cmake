# The main window's views: the sidebar, the tabs, the note list with its
# panes, title bars and editors, the calendar, the toolbar's search, printing.
list(APPEND QN_GUI_SOURCES
  ui/views/Cal.cpp
  ui/views/CommandTarget.cpp
  ui/views/HTMLListBox.cpp
  ui/views/HTMLNoteView.cpp
  ui/views/NoteContainer.cpp
  ui/views/NoteInsert.cpp
  ui/views/NotePane.cpp
  ui/views/OutsideChanges.cpp
  ui/views/NoteTab.cpp
  ui/views/NoteTitle.cpp
  ui/views/NoteTools.cpp
  ui/views/ODrawLBox.cpp
  ui/views/PrintNote.cpp
  ui/views/QuillnoteView.cpp
  ui/views/SideBarHeader.cpp
  ui/views/ToolbarSearch.cpp
  ui/views/ViewSet.cpp
)
