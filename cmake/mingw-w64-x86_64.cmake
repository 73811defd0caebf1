# Cross build for 64-bit Windows with Debian's mingw-w64 (posix threads, so std::thread
# and std::mutex work). The libraries come from scripts/windows-deps, whose prefix is
# passed as CMAKE_PREFIX_PATH; programs are linked statically so that each .exe runs
# on its own, under Wine as on a Windows PC.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(NORVALE_MINGW_TRIPLET x86_64-w64-mingw32)

set(CMAKE_C_COMPILER ${NORVALE_MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${NORVALE_MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${NORVALE_MINGW_TRIPLET}-windres)
set(CMAKE_AR ${NORVALE_MINGW_TRIPLET}-gcc-ar-posix CACHE FILEPATH "")
set(CMAKE_RANLIB ${NORVALE_MINGW_TRIPLET}-gcc-ranlib-posix CACHE FILEPATH "")

set(CMAKE_FIND_ROOT_PATH /usr/${NORVALE_MINGW_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# The dependency prefix lies outside the find root; let the searches reach it.
list(APPEND CMAKE_FIND_ROOT_PATH ${CMAKE_PREFIX_PATH})

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")

# Test programs run under Wine.
find_program(NORVALE_WINE NAMES wine64 wine)
if(NORVALE_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${NORVALE_WINE})
endif()
