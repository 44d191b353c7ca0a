# Cross-building Marlovent's core for 64-bit Windows with Debian's mingw-w64 (the POSIX
# thread model, for std::thread): cmake -S . -B build-win -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake
# The runtime (libgcc, libstdc++, winpthread) is linked statically, so every .exe runs alone.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(MARLOVENT_MINGW x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${MARLOVENT_MINGW}-gcc-posix)
set(CMAKE_CXX_COMPILER ${MARLOVENT_MINGW}-g++-posix)
set(CMAKE_RC_COMPILER ${MARLOVENT_MINGW}-windres)
set(CMAKE_FIND_ROOT_PATH /usr/${MARLOVENT_MINGW})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
# Unicode forms of the Windows interfaces, Windows 7 and later (job objects, handle lists).
add_compile_definitions(UNICODE _UNICODE WIN32_LEAN_AND_MEAN NOMINMAX _WIN32_WINNT=0x0601)
# The test runner starts the .exe files through Wine.
set(CMAKE_CROSSCOMPILING_EMULATOR /usr/lib/wine/wine64)

# Qt 6 for Windows, for the window: the folder MARLOVENT_QT_MINGW names (the variable or the
# environment), else the prebuilt one kept beside the checkout. Its host tools (moc, rcc, uic)
# are the Linux ones. Without it the core is built alone.
if(NOT MARLOVENT_QT_MINGW AND DEFINED ENV{MARLOVENT_QT_MINGW})
  set(MARLOVENT_QT_MINGW "$ENV{MARLOVENT_QT_MINGW}")
endif()
if(NOT MARLOVENT_QT_MINGW)
  foreach(candidate "${CMAKE_CURRENT_LIST_DIR}/../../shared/qt6-mingw" /work/shared/qt6-mingw)
    if(EXISTS "${candidate}/lib/cmake/Qt6/Qt6Config.cmake")
      get_filename_component(MARLOVENT_QT_MINGW "${candidate}" ABSOLUTE)
      break()
    endif()
  endforeach()
endif()
if(MARLOVENT_QT_MINGW)
  set(MARLOVENT_QT_MINGW "${MARLOVENT_QT_MINGW}" CACHE PATH "Qt 6 built for x86_64-w64-mingw32")
  list(APPEND CMAKE_FIND_ROOT_PATH "${MARLOVENT_QT_MINGW}")
  list(APPEND CMAKE_PREFIX_PATH "${MARLOVENT_QT_MINGW}")
  if(NOT QT_HOST_PATH)
    set(QT_HOST_PATH /usr CACHE PATH "Where Qt's host tools (moc, rcc, uic) are")
  endif()
endif()
