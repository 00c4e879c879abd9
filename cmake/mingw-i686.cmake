# Cross build of the 32-bit Windows program with MinGW-w64 (posix-thread
# variant: the win32-thread one lacks std::thread, which GoogleTest needs).
# Tests run under Wine.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86)

set(SONVARA_MINGW_TRIPLET i686-w64-mingw32)
set(CMAKE_C_COMPILER ${SONVARA_MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${SONVARA_MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${SONVARA_MINGW_TRIPLET}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${SONVARA_MINGW_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# One self-contained executable: no MinGW run-time DLLs beside it.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++ -Wl,--gc-sections")
set(CMAKE_C_FLAGS_INIT "-ffunction-sections -fdata-sections")
set(CMAKE_CXX_FLAGS_INIT "-ffunction-sections -fdata-sections")
set(CMAKE_EXE_LINKER_FLAGS_MINSIZEREL_INIT "-s")

find_program(SONVARA_WINE wine REQUIRED)
set(CMAKE_CROSSCOMPILING_EMULATOR ${SONVARA_WINE})
