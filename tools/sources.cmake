list(APPEND QN_CORE_SOURCES
  tools/DesktopEntry.cpp
  tools/HelpMap.cpp
  tools/NoteMail.cpp
  tools/PrintPage.cpp
  tools/TipCycle.cpp
  tools/TitleCut.cpp
)
