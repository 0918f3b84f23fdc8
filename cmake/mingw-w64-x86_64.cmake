# Cross build for 64-bit Windows with Debian's mingw-w64 (g++-mingw-w64-x86-64-posix: the
# posix thread model, so std::thread works). Linked statically, so the programs need only
# KERNEL32 and msvcrt. Tests run under wine (CMAKE_CROSSCOMPILING_EMULATOR), which ctest and
# gtest_discover_tests use. `make windows` and `make test-windows` pass this file.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)

set(CMAKE_FIND_ROOT_PATH /usr/x86_64-w64-mingw32)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")

# Debian's wine command starts 64-bit programs with wine64 (there is no wine64 on PATH).
find_program(RANKLIST_WINE wine)
if(RANKLIST_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${RANKLIST_WINE})
endif()
