list(APPEND QN_CORE_SOURCES
  platform/ClockPosix.cpp
  platform/LargeBlocksPosix.cpp
  platform/SharedLibraryPosix.cpp
  platform/SlotPool.cpp
  platform/FileSystemPosix.cpp
  platform/IniFile.cpp
  platform/StorageEnvironmentLinux.cpp
  platform/TextCodec.cpp
)
