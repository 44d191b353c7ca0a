# The Windows packages, both made from one folder, win64/marlovent-<version>-win64 in the build
# folder: the stripped program, the Qt DLLs and plugins it loads, the MinGW runtime those DLLs
# import, a README and the licence texts.
#   marlovent_win64_folder  lays out the folder
#   marlovent_win64_zip     win64/marlovent-<version>-win64.zip, the folder itself
#   marlovent_win64_setup   win64/marlovent-<version>-setup.exe, its NSIS installer
# scripts/package-windows builds the last two; scripts/check-package-windows checks them.
# One commit makes the same bytes each time: every file in both has the commit's time
# (SOURCE_DATE_EPOCH when CMake runs, which scripts/package-windows sets to it; without it
# 1980-01-01, the earliest a zip can hold), so do the time stamps in the headers of the
# program files stripped here, the zip lists its entries in a fixed order, without the owner
# and the Unix times that zip adds by default, and the installer takes the files in the
# order of the folder's file list.
set(MARLOVENT_WIN64_NAME marlovent-${PROJECT_VERSION}-win64)
set(MARLOVENT_WIN64_ROOT ${PROJECT_BINARY_DIR}/win64)
set(MARLOVENT_WIN64_DIR ${MARLOVENT_WIN64_ROOT}/${MARLOVENT_WIN64_NAME})
set(MARLOVENT_WIN64_SOURCES ${PROJECT_SOURCE_DIR}/packaging/windows)
if(DEFINED ENV{SOURCE_DATE_EPOCH})
  set(MARLOVENT_SOURCE_DATE_EPOCH "$ENV{SOURCE_DATE_EPOCH}")
else()
  set(MARLOVENT_SOURCE_DATE_EPOCH 315532800)
endif()
if(NOT MARLOVENT_SOURCE_DATE_EPOCH MATCHES "^[0-9]+$")
  message(FATAL_ERROR "SOURCE_DATE_EPOCH must be seconds since 1970, not \"${MARLOVENT_SOURCE_DATE_EPOCH}\"")
endif()
# Debian's binutils put this time into the header of what they write, instead of the current one.
set(Strip ${CMAKE_COMMAND} -E env SOURCE_DATE_EPOCH=${MARLOVENT_SOURCE_DATE_EPOCH} ${CMAKE_STRIP})

# A file of the Debian system the folder takes as it is; missing, the packages cannot be made.
function(marlovent_system_file VARIABLE PATH WHY)
  get_filename_component(Path "${PATH}" REALPATH)
  if(NOT EXISTS "${Path}")
    message(FATAL_ERROR "${PATH} (${WHY}) is missing: the Windows packages cannot be made")
  endif()
  set(${VARIABLE} "${Path}" PARENT_SCOPE)
endfunction()

# The rest of the folder besides marlovent.exe, its leftover guard marlovent-guard.exe (which
# removes a conversion's partial output when the program is killed), README.txt and the MinGW
# runtime that the Qt DLLs import (MARLOVENT_MINGW_RUNTIME_DLLS, cmake/WindowsQtRuntime.cmake),
# as pairs: the path in the folder, then where it comes from. Of Qt, what windeployqt would
# copy for this program: Core, Gui and Widgets, the Windows platform plugin and the Vista
# style, and Qt's texts in Simplified Chinese. No image format plugin: the icon and the banner are PNG, which Qt Gui reads itself,
# and the skins hold no images. Nor the offscreen platform: people run the program on a
# desktop.
set(MARLOVENT_QT_LICENSES ${MARLOVENT_QT_MINGW}/LICENSES)
marlovent_system_file(Gcc_Notice /usr/share/doc/gcc-mingw-w64-base/copyright
                      "Debian gcc-mingw-w64-base")
marlovent_system_file(Mingw_Notice /usr/share/doc/mingw-w64-common/copyright
                      "Debian mingw-w64-common")
marlovent_system_file(Qt_Notice /usr/share/doc/libqt6core6/copyright "Debian libqt6core6")
marlovent_system_file(Qt_Texts_Notice /usr/share/doc/qt6-translations-l10n/copyright
                      "Debian qt6-translations-l10n")
set(MARLOVENT_WIN64_CONTENT
    Qt6Core.dll $<TARGET_FILE:Qt6::Core>
    Qt6Gui.dll $<TARGET_FILE:Qt6::Gui>
    Qt6Widgets.dll $<TARGET_FILE:Qt6::Widgets>
    platforms/qwindows.dll $<TARGET_FILE:Qt6::QWindowsIntegrationPlugin>
    styles/qwindowsvistastyle.dll $<TARGET_FILE:Qt6::QWindowsVistaStylePlugin>
    translations/qtbase_zh_CN.qm ${MARLOVENT_QT_ZH_CN_QM})
# The licences: the program's own; Qt's LGPL with the GPL it builds on, and the notices of Qt
# and the libraries built into it (Debian's record of the same Qt source); the GCC runtime
# (GPL with the runtime library exception) and winpthreads, as Debian records them; Qt's
# translations, as Debian records those.
list(APPEND MARLOVENT_WIN64_CONTENT
    licenses/Marlovent.txt ${PROJECT_SOURCE_DIR}/doc/copyright
    licenses/Qt-LGPL-3.0.txt ${MARLOVENT_QT_LICENSES}/LGPL-3.0-only.txt
    licenses/GPL-3.0.txt ${MARLOVENT_QT_LICENSES}/GPL-3.0-only.txt
    licenses/Qt-copyright.txt ${Qt_Notice}
    licenses/Qt-translations-copyright.txt ${Qt_Texts_Notice}
    licenses/GCC-runtime-copyright.txt ${Gcc_Notice}
    licenses/MinGW-w64-winpthreads-copyright.txt ${Mingw_Notice})

# README.txt with Windows line ends and a byte order mark, so that every Notepad shows it.
configure_file(${MARLOVENT_WIN64_SOURCES}/README.txt.in ${MARLOVENT_WIN64_ROOT}/README.txt
               @ONLY NEWLINE_STYLE CRLF)

set(Copies "")
set(Sources "")
set(MARLOVENT_WIN64_FILES marlovent.exe marlovent-guard.exe README.txt)
# Debian keeps the MinGW runtime DLLs with their debugging data (90% of their size): they are
# stripped as our program is. Qt's come stripped and are copied as they are.
foreach(Dll IN LISTS MARLOVENT_MINGW_RUNTIME_DLLS)
  get_filename_component(Name "${Dll}" NAME)
  list(APPEND Copies
       COMMAND ${Strip} --strip-unneeded -o ${MARLOVENT_WIN64_DIR}/${Name} ${Dll})
  list(APPEND Sources ${Dll})
  list(APPEND MARLOVENT_WIN64_FILES ${Name})
endforeach()
marlovent_split_pairs(Targets ContentSources ${MARLOVENT_WIN64_CONTENT})
foreach(Target Source IN ZIP_LISTS Targets ContentSources)
  list(APPEND Copies COMMAND ${CMAKE_COMMAND} -E copy ${Source} ${MARLOVENT_WIN64_DIR}/${Target})
  list(APPEND Sources ${Source})
  list(APPEND MARLOVENT_WIN64_FILES ${Target})
endforeach()

# Laid out anew each time, so that nothing of an older layout stays; then the same times and
# permissions on all of it, whatever the umask and the times of the sources.
set(MARLOVENT_WIN64_STAMP ${MARLOVENT_WIN64_ROOT}/folder.stamp)
add_custom_command(OUTPUT ${MARLOVENT_WIN64_STAMP}
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${MARLOVENT_WIN64_DIR}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${MARLOVENT_WIN64_DIR}/platforms
          ${MARLOVENT_WIN64_DIR}/styles ${MARLOVENT_WIN64_DIR}/translations
          ${MARLOVENT_WIN64_DIR}/licenses
  COMMAND ${Strip} -o ${MARLOVENT_WIN64_DIR}/marlovent.exe $<TARGET_FILE:marlovent>
  COMMAND ${Strip} -o ${MARLOVENT_WIN64_DIR}/marlovent-guard.exe
          $<TARGET_FILE:marlovent-guard>
  COMMAND ${CMAKE_COMMAND} -E copy ${MARLOVENT_WIN64_ROOT}/README.txt ${MARLOVENT_WIN64_DIR}
  ${Copies}
  COMMAND find ${MARLOVENT_WIN64_DIR} -type d -exec chmod 0755 {} +
  COMMAND find ${MARLOVENT_WIN64_DIR} -type f -exec chmod 0644 {} +
  COMMAND find ${MARLOVENT_WIN64_DIR} -exec touch -h -d @${MARLOVENT_SOURCE_DATE_EPOCH} {} +
  COMMAND ${CMAKE_COMMAND} -E touch ${MARLOVENT_WIN64_STAMP}
  DEPENDS marlovent marlovent-guard ${MARLOVENT_WIN64_ROOT}/README.txt ${Sources}
  VERBATIM)
add_custom_target(marlovent_win64_folder DEPENDS ${MARLOVENT_WIN64_STAMP})

# The zip: the folder's entries, each folder before what it holds, in byte order; its times
# in UTC (zip writes local times).
set(MARLOVENT_WIN64_ZIP ${MARLOVENT_WIN64_ROOT}/${MARLOVENT_WIN64_NAME}.zip)
set(Entries "${MARLOVENT_WIN64_NAME}/")
foreach(File IN LISTS MARLOVENT_WIN64_FILES)
  get_filename_component(Folder "${File}" DIRECTORY)
  if(Folder)
    list(APPEND Entries "${MARLOVENT_WIN64_NAME}/${Folder}/")
  endif()
  list(APPEND Entries "${MARLOVENT_WIN64_NAME}/${File}")
endforeach()
list(REMOVE_DUPLICATES Entries)
list(SORT Entries)
find_program(MARLOVENT_ZIP zip)
if(MARLOVENT_ZIP)
  add_custom_command(OUTPUT ${MARLOVENT_WIN64_ZIP}
    COMMAND ${CMAKE_COMMAND} -E rm -f ${MARLOVENT_WIN64_ZIP}
    COMMAND ${CMAKE_COMMAND} -E env TZ=UTC0 ${MARLOVENT_ZIP} -X -q ${MARLOVENT_WIN64_ZIP} ${Entries}
    WORKING_DIRECTORY ${MARLOVENT_WIN64_ROOT}
    DEPENDS ${MARLOVENT_WIN64_STAMP}
    VERBATIM)
  add_custom_target(marlovent_win64_zip DEPENDS ${MARLOVENT_WIN64_ZIP})
else()
  message(STATUS "zip (Debian: zip) is missing: no zip target")
endif()

# The installer: the NSIS script with the version, and the lists of what it installs and what
# its uninstaller removes, both from the folder's file list.
set(Install "")
set(Uninstall "")
set(Folders "")
foreach(File IN LISTS MARLOVENT_WIN64_FILES)
  get_filename_component(Folder "${File}" DIRECTORY)
  string(REPLACE "/" "\\" WinFolder "${Folder}")
  string(REPLACE "/" "\\" WinFile "${File}")
  if(Folder)
    string(APPEND Install "  SetOutPath \"$INSTDIR\\${WinFolder}\"\n")
    list(APPEND Folders "${WinFolder}")
  else()
    string(APPEND Install "  SetOutPath \"$INSTDIR\"\n")
  endif()
  string(APPEND Install "  File \"${MARLOVENT_WIN64_DIR}/${File}\"\n")
  string(APPEND Uninstall "  Delete \"$INSTDIR\\${WinFile}\"\n")
endforeach()
list(REMOVE_DUPLICATES Folders)
foreach(Folder IN LISTS Folders)
  string(APPEND Uninstall "  RMDir \"$INSTDIR\\${Folder}\"\n")
endforeach()
file(WRITE ${MARLOVENT_WIN64_ROOT}/install-files.nsh "${Install}")
file(WRITE ${MARLOVENT_WIN64_ROOT}/uninstall-files.nsh "${Uninstall}")

set(MARLOVENT_WIN64_SETUP ${MARLOVENT_WIN64_ROOT}/marlovent-${PROJECT_VERSION}-setup.exe)
set(MARLOVENT_WIN64_ICON ${PROJECT_SOURCE_DIR}/ui/resources/marlovent.ico)
configure_file(${MARLOVENT_WIN64_SOURCES}/marlovent.nsi.in ${MARLOVENT_WIN64_ROOT}/marlovent.nsi
               @ONLY)
find_program(MAKENSIS makensis)
if(MAKENSIS)
  add_custom_command(OUTPUT ${MARLOVENT_WIN64_SETUP}
    COMMAND ${MAKENSIS} -V2 -WX -INPUTCHARSET UTF8 ${MARLOVENT_WIN64_ROOT}/marlovent.nsi
    DEPENDS ${MARLOVENT_WIN64_STAMP} ${MARLOVENT_WIN64_ROOT}/marlovent.nsi
            ${MARLOVENT_WIN64_ROOT}/install-files.nsh ${MARLOVENT_WIN64_ROOT}/uninstall-files.nsh
            ${MARLOVENT_WIN64_ICON}
    VERBATIM)
  add_custom_target(marlovent_win64_setup DEPENDS ${MARLOVENT_WIN64_SETUP})
else()
  message(STATUS "makensis (Debian: nsis) is missing: no installer target")
endif()
