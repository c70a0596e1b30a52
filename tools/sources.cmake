list(APPEND QN_CORE_SOURCES
  tools/TitleCut.cpp
)
