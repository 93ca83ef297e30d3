# Cross-compiles for 64-bit Windows with mingw-w64 and its posix thread model (std::thread and
# the rest of the C++ thread library on winpthreads). Every program is linked static (-static:
# the C and C++ runtimes and winpthreads inside), so that one .exe needs no DLL beside it.
#
#   cmake -S . -B build-windows -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake
#
# Programs that run during the build (the glyph tables' generator) are built for this machine
# instead: see tools/CMakeLists.txt.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(ES_MINGW_TRIPLET x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${ES_MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${ES_MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${ES_MINGW_TRIPLET}-windres)

# Libraries and headers come from the cross tree only (or from a package folder named directly,
# as FreeGLUT_DIR); programs from this machine.
set(CMAKE_FIND_ROOT_PATH /usr/${ES_MINGW_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_EXE_LINKER_FLAGS_INIT -static)
