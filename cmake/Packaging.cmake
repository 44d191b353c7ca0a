# Installing and packaging: the program, its desktop entry, icons, AppStream metadata and
# manual page, and the Debian package that scripts/package makes with CPack.
include(GNUInstallDirs)
set(MARLOVENT_APP_ID com.example.marlovent)
set(MARLOVENT_RESOURCES ${PROJECT_SOURCE_DIR}/ui/resources)
set(MARLOVENT_STAGE ${PROJECT_BINARY_DIR}/packaging)

install(TARGETS marlovent RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# The leftover guard, which only the program starts: in its private folder, not on PATH.
install(TARGETS marlovent-guard RUNTIME DESTINATION ${CMAKE_INSTALL_LIBEXECDIR}/marlovent)
install(FILES ${MARLOVENT_RESOURCES}/marlovent.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
configure_file(${MARLOVENT_RESOURCES}/${MARLOVENT_APP_ID}.metainfo.xml.in
               ${MARLOVENT_STAGE}/${MARLOVENT_APP_ID}.metainfo.xml @ONLY)
install(FILES ${MARLOVENT_STAGE}/${MARLOVENT_APP_ID}.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

# The icon: the SVG as it is, and the fixed sizes rendered from it.
set(MARLOVENT_ICON ${MARLOVENT_RESOURCES}/marlovent.svg)
install(FILES ${MARLOVENT_ICON} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
find_program(RSVG_CONVERT rsvg-convert)
if(RSVG_CONVERT)
  set(MARLOVENT_ICON_PNGS "")
  foreach(Size 16 32 48 64 128 256)
    set(Png ${MARLOVENT_STAGE}/icons/${Size}x${Size}/marlovent.png)
    add_custom_command(OUTPUT ${Png}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${MARLOVENT_STAGE}/icons/${Size}x${Size}
      COMMAND ${RSVG_CONVERT} --width=${Size} --height=${Size} --output=${Png} ${MARLOVENT_ICON}
      DEPENDS ${MARLOVENT_ICON} VERBATIM)
    list(APPEND MARLOVENT_ICON_PNGS ${Png})
    install(FILES ${Png} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${Size}x${Size}/apps)
  endforeach()
  add_custom_target(marlovent_icons ALL DEPENDS ${MARLOVENT_ICON_PNGS})
else()
  message(WARNING "rsvg-convert (Debian: librsvg2-bin) is missing: the PNG icons are not made")
endif()

# The manual page and the package's own documents, compressed as Debian keeps them. The
# package is Debian's own form of the program (no separate Debian revision), so its
# changelog is "changelog".
find_program(GZIP gzip REQUIRED)
configure_file(${PROJECT_SOURCE_DIR}/doc/marlovent.1.in ${MARLOVENT_STAGE}/marlovent.1 @ONLY)
configure_file(${PROJECT_SOURCE_DIR}/doc/changelog.in ${MARLOVENT_STAGE}/changelog
               @ONLY)
foreach(Document marlovent.1 changelog)
  add_custom_command(OUTPUT ${MARLOVENT_STAGE}/${Document}.gz
    COMMAND ${GZIP} -9nkf ${MARLOVENT_STAGE}/${Document}
    DEPENDS ${MARLOVENT_STAGE}/${Document} VERBATIM)
endforeach()
add_custom_target(marlovent_documents ALL
  DEPENDS ${MARLOVENT_STAGE}/marlovent.1.gz ${MARLOVENT_STAGE}/changelog.gz)
install(FILES ${MARLOVENT_STAGE}/marlovent.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${PROJECT_SOURCE_DIR}/doc/copyright ${MARLOVENT_STAGE}/changelog.gz
        DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/marlovent)

# The Debian package: marlovent_<version>_amd64.deb. Depends: the libraries the program
# links (dpkg-shlibdeps), the two outside programs it runs, and Qt's own texts in Chinese (the
# boxes' and the file dialogs'), as the program's are.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME marlovent)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "Marlovent <marlovent@example.com>")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION video)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE https://www.example.com/marlovent/)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "ffmpeg, mplayer, qt6-translations-l10n")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "libavcodec-extra")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# CPack indents the lines after the first and marks the empty one.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
"convert RealMedia videos into 3GP files for mobile phones
Marlovent is a small desktop program that turns RealMedia videos
(.rm, .rmvb) into 3GP files. Queue the source files, pick the video
bitrate, frame rate and frame size and an output folder, and convert: the
files are converted one after another while a progress bar follows the
encoder.

Marlovent runs ffmpeg to convert and mplayer to measure each file's length.
libavcodec-extra is recommended: its AMR-NB encoder gives ffmpeg the sound
that 3GP files carry.")
include(CPack)
