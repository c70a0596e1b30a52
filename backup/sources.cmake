list(APPEND QN_CORE_SOURCES
  backup/BackupArchive.cpp
  backup/BackupName.cpp
  backup/RestoreArchive.cpp
  backup/ZipEntryTimes.cpp
  platform/FileTimesLinux.cpp
  platform/LocaleFormatsPosix.cpp
  platform/UserFoldersLinux.cpp
)
