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
