list(APPEND QN_CORE_SOURCES
  platform/ClockPosix.cpp
  platform/ConnectionPosix.cpp
  platform/LargeBlocksPosix.cpp
  platform/SharedLibraryPosix.cpp
  platform/CurlLibrary.cpp
  platform/SlotPool.cpp
  platform/SpawnPosix.cpp
  platform/FileSystemPosix.cpp
  platform/FileLockPosix.cpp
  platform/FileHandlePosix.cpp
  platform/FileTimesLinux.cpp
  platform/LocaleFormatsPosix.cpp
  platform/UserFoldersLinux.cpp
  platform/IniFile.cpp
  platform/StorageEnvironmentLinux.cpp
  platform/StoreLockPosix.cpp
  platform/TempFoldersPosix.cpp
  platform/FolderWatchLinux.cpp
  platform/StampingFileSystem.cpp
  platform/TextCodec.cpp
  platform/DataFilesPosix.cpp
)
# The wxWidgets side of the platform: the HTML engine, flat buttons, message
# boxes, the single running copy and the desktop's opener.
list(APPEND QN_GUI_SOURCES
  platform/wx/ColourPopup.cpp
  platform/wx/FlatButton.cpp
  platform/wx/HtmlEngine.cpp
  platform/wx/HtmlEngineWebKit.cpp
  platform/wx/HtmlPrintWebKit.cpp
  platform/wx/PaintArea.cpp
  platform/wx/ReadyWatchGlib.cpp
  platform/wx/ShellLaunch.cpp
  platform/wx/SessionClientGnome.cpp
  platform/wx/SingleInstance.cpp
  platform/wx/TerminationUnix.cpp
  platform/wx/MessageBox.cpp
  platform/wx/WxUserMessages.cpp
  platform/SoundPlayerSdl.cpp
  platform/FontMatchFontconfig.cpp
)
