# What a Windows program with the window needs beside it to start: the Qt DLLs, the platform
# and style plugins, and the MinGW runtime those DLLs were built against. Copied after each
# build into the folder of every window program of the build (the program, the window tests),
# so that they run from there under Wine as from an unpacked package.
set(MARLOVENT_QT_DLLS Qt6::Core Qt6::Gui Qt6::Widgets)
set(MARLOVENT_MINGW_RUNTIME_DLLS
    /usr/lib/gcc/x86_64-w64-mingw32/12-posix/libgcc_s_seh-1.dll
    /usr/lib/gcc/x86_64-w64-mingw32/12-posix/libstdc++-6.dll
    /usr/x86_64-w64-mingw32/lib/libwinpthread-1.dll)
get_target_property(MARLOVENT_QT_CORE_DLL Qt6::Core IMPORTED_LOCATION_RELEASE)
get_filename_component(MARLOVENT_QT_PREFIX "${MARLOVENT_QT_CORE_DLL}/../.." ABSOLUTE)
set(MARLOVENT_QT_PLUGINS
    platforms/qwindows.dll platforms/qoffscreen.dll styles/qwindowsvistastyle.dll)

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
  foreach(Plugin IN LISTS MARLOVENT_QT_PLUGINS)
    get_filename_component(Kind "${Plugin}" DIRECTORY)
    list(APPEND Commands
         COMMAND ${CMAKE_COMMAND} -E make_directory "${Dir}/${Kind}"
         COMMAND ${CMAKE_COMMAND} -E copy_if_different
                 "${MARLOVENT_QT_PREFIX}/plugins/${Plugin}" "${Dir}/${Kind}")
  endforeach()
  add_custom_command(TARGET ${Target} POST_BUILD ${Commands} VERBATIM)
endfunction()
