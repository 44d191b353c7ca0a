# What a Windows program with the window needs beside it to start: the Qt DLLs, the platform
# and style plugins, the MinGW runtime those DLLs were built against, and Qt's own texts in
# Simplified Chinese (translations/qtbase_zh_CN.qm, which the program loads from there). Copied after each
# build into the folder of every window program of the build (the program, the window tests),
# so that they run from there under Wine as from an unpacked package. The Windows packages
# take their runtime from here too.
set(MARLOVENT_QT_DLLS Qt6::Core Qt6::Gui Qt6::Widgets)
# The plugins as pairs: the folder beside the program, then the plugin.
set(MARLOVENT_QT_PLUGINS
    platforms Qt6::QWindowsIntegrationPlugin
    platforms Qt6::QOffscreenIntegrationPlugin
    styles Qt6::QWindowsVistaStylePlugin)

# The MinGW runtime, where the compiler keeps it: the Qt DLLs import these three (our own
# programs link that runtime statically).
set(MARLOVENT_MINGW_RUNTIME_DLLS "")
foreach(Dll libgcc_s_seh-1.dll libstdc++-6.dll libwinpthread-1.dll)
  execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=${Dll}
                  OUTPUT_VARIABLE Found OUTPUT_STRIP_TRAILING_WHITESPACE)
  get_filename_component(Found "${Found}" REALPATH)
  if(NOT EXISTS "${Found}")
    message(FATAL_ERROR "${Dll}, of the MinGW runtime the Qt DLLs import, is missing")
  endif()
  list(APPEND MARLOVENT_MINGW_RUNTIME_DLLS "${Found}")
endforeach()

# Qt's Chinese texts: the Windows Qt's own where it has them, else Debian's (qt6-translations-l10n)
# of the same Qt version. A .qm file is the same on every system.
find_file(MARLOVENT_QT_ZH_CN_QM qtbase_zh_CN.qm
          PATHS ${MARLOVENT_QT_MINGW}/translations /usr/share/qt6/translations
          NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH)
if(NOT MARLOVENT_QT_ZH_CN_QM)
  message(FATAL_ERROR "qtbase_zh_CN.qm, Qt's Chinese texts, is missing "
                      "(Debian: qt6-translations-l10n)")
endif()

function(marlovent_add_qt_runtime Target)
  set(Dir "$<TARGET_FILE_DIR:${Target}>")
  set(Commands "")
  foreach(Dll IN LISTS MARLOVENT_QT_DLLS)
    list(APPEND Commands COMMAND ${CMAKE_COMMAND} -E copy_if_different
         "$<TARGET_FILE:${Dll}>" "${Dir}")
  endforeach()
  foreach(Dll IN LISTS MARLOVENT_MINGW_RUNTIME_DLLS)
    list(APPEND Commands COMMAND ${CMAKE_COMMAND} -E copy_if_different "${Dll}" "${Dir}")
  endforeach()
  marlovent_split_pairs(Kinds Plugins ${MARLOVENT_QT_PLUGINS})
  foreach(Kind Plugin IN ZIP_LISTS Kinds Plugins)
    list(APPEND Commands
         COMMAND ${CMAKE_COMMAND} -E make_directory "${Dir}/${Kind}"
         COMMAND ${CMAKE_COMMAND} -E copy_if_different "$<TARGET_FILE:${Plugin}>" "${Dir}/${Kind}")
  endforeach()
  list(APPEND Commands
       COMMAND ${CMAKE_COMMAND} -E make_directory "${Dir}/translations"
       COMMAND ${CMAKE_COMMAND} -E copy_if_different "${MARLOVENT_QT_ZH_CN_QM}" "${Dir}/translations")
  add_custom_command(TARGET ${Target} POST_BUILD ${Commands} VERBATIM)
endfunction()
