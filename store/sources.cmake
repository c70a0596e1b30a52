list(APPEND QN_CORE_SOURCES
  store/DatabaseFile.cpp
  store/NoteDatabase.cpp
  store/NoteFiles.cpp
  store/SettingsFile.cpp
  store/StoreLoad.cpp
  store/StoreUrl.cpp
)
