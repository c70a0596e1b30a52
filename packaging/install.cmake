# Installation in the XDG places, and the Debian package.
#   cmake --install build [--prefix /usr]     the program, quillnote-cli, data files, launcher, icons, metainfo, man page
#   (cd build && cpack -G DEB)                quillnote_<version>_<arch>.deb, its dependencies found by dpkg-shlibdeps
include(GNUInstallDirs)
set(QN_APP_ID org.quillnote.Quillnote)
set(QN_PACKAGING ${CMAKE_SOURCE_DIR}/packaging)
# The program's own data files, staged in the build tree as they are installed
# (share/quillnote beside the program), so that both find them the same way.
set(QN_DATA_STAGE ${CMAKE_BINARY_DIR}/share/quillnote)

install(TARGETS quillnote-cli RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
if(TARGET quillnote)
  install(TARGETS quillnote RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  install(FILES ${QN_PACKAGING}/${QN_APP_ID}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
  install(FILES ${QN_PACKAGING}/${QN_APP_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
  install(FILES ${QN_PACKAGING}/quillnote.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps
          RENAME ${QN_APP_ID}.svg)

  # The icon at the sizes desktops look for, drawn from the SVG at build time.
  find_program(RSVG_CONVERT rsvg-convert REQUIRED)
  set(QN_ICON_PNGS)
  foreach(size 16 24 32 48 64 128 256)
    set(png ${CMAKE_BINARY_DIR}/icons/${size}x${size}/${QN_APP_ID}.png)
    add_custom_command(OUTPUT ${png}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/icons/${size}x${size}
      COMMAND ${RSVG_CONVERT} -w ${size} -h ${size} -o ${png} ${QN_PACKAGING}/quillnote.svg
      DEPENDS ${QN_PACKAGING}/quillnote.svg VERBATIM)
    list(APPEND QN_ICON_PNGS ${png})
    install(FILES ${png} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
  endforeach()
  add_custom_target(quillnote_icons ALL DEPENDS ${QN_ICON_PNGS})
endif()

# The manual page of quillnote-cli, made from its own help.
find_package(Python3 REQUIRED COMPONENTS Interpreter)
set(QN_MANPAGE ${CMAKE_BINARY_DIR}/man/quillnote-cli.1)
add_custom_command(OUTPUT ${QN_MANPAGE}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/man
  COMMAND Python3::Interpreter ${QN_PACKAGING}/make-manpage.py $<TARGET_FILE:quillnote-cli> ${PROJECT_VERSION}
          ${QN_MANPAGE}
  DEPENDS quillnote-cli ${QN_PACKAGING}/make-manpage.py VERBATIM)
add_custom_target(quillnote_manpage ALL DEPENDS ${QN_MANPAGE})
install(FILES ${QN_MANPAGE} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

# The data folder, installed whole from its build-tree stage.
install(DIRECTORY ${QN_DATA_STAGE}/ DESTINATION ${CMAKE_INSTALL_DATADIR}/quillnote OPTIONAL)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME quillnote)
set(CPACK_PACKAGE_VENDOR "Quillnote developers")
set(CPACK_PACKAGE_CONTACT "Quillnote developers <maintainers@quillnote.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Desktop notes organiser with tags, reminders and backup")
set(CPACK_PACKAGE_DESCRIPTION "Quillnote keeps notes as small formatted pages with pictures, files, tables and links,\
 in tabs built from tags, with priorities, reminders (popup, sound, e-mail), search, printing, mailing, zip backup\
 and restore. quillnote-cli works on the same notes from the command line.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Opened at run time, so dpkg-shlibdeps cannot see them: libcurl sends reminder mail.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libcurl4")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "xdg-utils")
include(CPack)
