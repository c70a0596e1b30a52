list(APPEND QN_CORE_SOURCES
  backup/BackupArchive.cpp
  backup/BackupName.cpp
  backup/EntryOutput.cpp
  backup/RestoreArchive.cpp
  backup/StagedTree.cpp
  backup/ZipFileIo.cpp
  backup/ZipEntryTimes.cpp
)
