list(APPEND QN_CORE_SOURCES
  store/ConflictCopies.cpp
  store/DatabaseFile.cpp
  store/DeletedNotes.cpp
  store/NoteDatabase.cpp
  store/NoteFiles.cpp
  store/Recovery.cpp
  store/RestoreJournal.cpp
  store/SettingsFile.cpp
  store/StoreLoad.cpp
  store/StoreStart.cpp
  store/StoreUrl.cpp
  store/StoreWatcher.cpp
  store/TabList.cpp
  store/TagList.cpp
)
