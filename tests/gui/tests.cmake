# The GUI tests: the real windows and the real WebKit engine on a private
# Xvfb display each (scripts/with-xvfb.sh picks a free display itself).
if(NOT TARGET quillnote_gui)
  return()
endif()

file(GLOB QN_GUI_TEST_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/gui/*.cpp)
add_executable(gui_tests ${QN_GUI_TEST_SOURCES})
target_link_libraries(gui_tests PRIVATE quillnote_gui quillnote_test_support GTest::gtest PkgConfig::TURBOJPEG)
add_dependencies(gui_tests quillnote)
quillnote_test_build_options(gui_tests)
if(QUILLNOTE_PCH)
  target_precompile_headers(gui_tests PRIVATE <gtest/gtest.h> ${QN_WX_PCH} <wx/testing.h> <wx/uiaction.h>)
endif()

# One CTest test per suite, each in a process and on a display of its own.
# The suites run one after another (the core tests run beside them): several
# WebKit engines starting at once on two loaded cores made a load now and
# then miss its end.
# The Desktop suite has a window manager on its display, as a desktop has.
foreach(suite Editing Keyboard Formatting Inserting Window Process Painting Desktop Organising NoteTools Reminders Commands
              Watching Privacy)
  set(filter "${suite}.*")
  if(suite STREQUAL "Keyboard")
    set(filter "Keyboard.*:-Keyboard.UndoAndRedoStepThroughTypingAndFormatting")
  endif()
  add_test(NAME gui.${suite}
    COMMAND ${CMAKE_SOURCE_DIR}/scripts/with-xvfb.sh $<TARGET_FILE:gui_tests> --gtest_filter=${filter})
  set_tests_properties(gui.${suite} PROPERTIES LABELS gui TIMEOUT 600 RESOURCE_LOCK quillnote_gui)
endforeach()
set_tests_properties(gui.Desktop PROPERTIES ENVIRONMENT QN_XVFB_WM=1)
# After the locked-title test in the same process, the undo test's click
# into the note sometimes leaves no note current (about one run in four):
# until that is understood, the undo test runs in a process of its own.
add_test(NAME gui.KeyboardUndo
  COMMAND ${CMAKE_SOURCE_DIR}/scripts/with-xvfb.sh $<TARGET_FILE:gui_tests>
          --gtest_filter=Keyboard.UndoAndRedoStepThroughTypingAndFormatting)
set_tests_properties(gui.KeyboardUndo PROPERTIES LABELS gui TIMEOUT 600 RESOURCE_LOCK quillnote_gui)
