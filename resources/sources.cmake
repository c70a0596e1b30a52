list(APPEND QN_GUI_SOURCES
  resources/Icons.cpp
)
