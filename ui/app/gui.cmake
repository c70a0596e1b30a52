# The desktop program: wxWidgets 3.2 with wxWebView on WebKitGTK 4.0.
#
# wxWidgets' flags are given to the GUI targets only (through quillnote_wx),
# never to the whole directory, so that quillnote_core keeps no wx include path.
find_package(wxWidgets REQUIRED COMPONENTS webview html net core base)
# Debian's wx webview links webkit2gtk-4.0 and libsoup 2: never link 4.1.
pkg_check_modules(WEBKIT2GTK REQUIRED IMPORTED_TARGET webkit2gtk-4.0)
pkg_check_modules(GTK3 REQUIRED IMPORTED_TARGET gtk+-3.0)
# Reminder sounds go through SDL2's audio (wxSound is built without a backend on Debian).
pkg_check_modules(SDL2 REQUIRED IMPORTED_TARGET sdl2)
# The font the desktop draws a font name with that is not installed (libfontconfig-dev).
pkg_check_modules(FONTCONFIG REQUIRED IMPORTED_TARGET fontconfig)

add_library(quillnote_wx INTERFACE)
target_include_directories(quillnote_wx SYSTEM INTERFACE ${wxWidgets_INCLUDE_DIRS})
target_compile_definitions(quillnote_wx INTERFACE ${wxWidgets_DEFINITIONS})
target_compile_options(quillnote_wx INTERFACE ${wxWidgets_CXX_FLAGS})
target_link_libraries(quillnote_wx INTERFACE ${wxWidgets_LIBRARIES} PkgConfig::WEBKIT2GTK PkgConfig::GTK3)

# Everything but the entry point, so that the GUI tests link the same objects.
add_library(quillnote_gui OBJECT ${QN_GUI_SOURCES})
target_include_directories(quillnote_gui PUBLIC ${CMAKE_SOURCE_DIR})
target_link_libraries(quillnote_gui PUBLIC quillnote_core quillnote_wx PkgConfig::SDL2 PkgConfig::FONTCONFIG)
# The wxWidgets headers, compiled once for the window code (with clang) and
# once for its tests (QUILLNOTE_PCH).
set(QN_WX_PCH <wx/wx.h> <wx/calctrl.h> <wx/clipbrd.h> <wx/dcbuffer.h> <wx/display.h> <wx/filename.h>
  <wx/taskbar.h> <wx/webview.h> <wx/weakref.h> <functional> <memory> <string> <vector>)
if(QN_PCH_PRODUCT)
  target_precompile_headers(quillnote_gui PRIVATE ${QN_WX_PCH})
endif()

add_executable(quillnote ui/app/Main.cpp)
target_link_libraries(quillnote PRIVATE quillnote_gui)
set_target_properties(quillnote PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})

# The default reminder sound, synthesised by a script of ours, staged with
# the program's other data files (the GUI tests find it the same way).
find_package(Python3 REQUIRED COMPONENTS Interpreter)
set(QN_ALARM_WAV ${CMAKE_BINARY_DIR}/share/quillnote/sounds/alarm.wav)
add_custom_command(OUTPUT ${QN_ALARM_WAV}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/share/quillnote/sounds
  COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/scripts/make_alarm_wav.py ${QN_ALARM_WAV}
  DEPENDS ${CMAKE_SOURCE_DIR}/scripts/make_alarm_wav.py
  COMMENT "Making the default reminder sound alarm.wav")
add_custom_target(alarm_wav ALL DEPENDS ${QN_ALARM_WAV})
add_dependencies(quillnote alarm_wav)

# Tab switching in the real window, timed with Google Benchmark (needs a display).
if(QUILLNOTE_BUILD_BENCH)
  find_package(benchmark REQUIRED)
  # The floor for the start and idle timings: one frame, one web view, one page.
  add_executable(bare_webview bench/gui/BareWebView.cpp)
  target_link_libraries(bare_webview PRIVATE quillnote_wx)
  set_target_properties(bare_webview PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
  add_executable(gui_tab_switch_bench bench/gui/TabSwitchBench.cpp)
  target_link_libraries(gui_tab_switch_bench PRIVATE quillnote_gui benchmark::benchmark)
  set_target_properties(gui_tab_switch_bench PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
  add_executable(gui_backup_bench bench/gui/BackupBench.cpp)
  target_link_libraries(gui_backup_bench PRIVATE quillnote_gui benchmark::benchmark)
  set_target_properties(gui_backup_bench PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
  # The reminders' share of the tick with 100,000 reminders (needs a display).
  add_executable(gui_reminder_tick_bench bench/gui/ReminderTickBench.cpp)
  target_link_libraries(gui_reminder_tick_bench PRIVATE quillnote_gui benchmark::benchmark)
  set_target_properties(gui_reminder_tick_bench PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
endif()

# The tip pages and the help book, staged in the build tree where the
# program finds them, and installed from there (packaging/install.cmake).
add_custom_target(quillnote_pages
  COMMAND ${CMAKE_COMMAND} -E copy_directory ${CMAKE_SOURCE_DIR}/resources/tips ${CMAKE_BINARY_DIR}/share/quillnote/Tips
  COMMAND ${CMAKE_COMMAND} -E copy_directory ${CMAKE_SOURCE_DIR}/resources/help ${CMAKE_BINARY_DIR}/share/quillnote/help)
add_dependencies(quillnote quillnote_pages)
