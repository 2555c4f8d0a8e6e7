# Cross-build for 64-bit Windows with Debian's MinGW-w64 (package g++-mingw-w64-x86-64-posix:
# the -posix compiler, whose runtime has std::thread and std::mutex).
#
#   cmake -S . -B build-windows -G Ninja \
#       -DCMAKE_TOOLCHAIN_FILE=cmake/toolchains/mingw-w64-x86_64.cmake \
#       -DCMAKE_FIND_ROOT_PATH=/folder/with/libpng/and/googletest \
#       -DCMAKE_CROSSCOMPILING_EMULATOR=wine \
#       -DPORTEVAL_BUILD_GUI=OFF -DPORTEVAL_BUILD_BENCH=OFF
#
# Programs are linked with -static: no DLL of the compiler's runtime has to lie beside them.
# Libraries are looked up only below CMAKE_FIND_ROOT_PATH (the prefix given on the command line,
# then the MinGW system folder, which holds Debian's zlib for MinGW).
# scripts/test-windows builds the missing libraries and runs the tests under Wine.

set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(PORTEVAL_MINGW_TRIPLET x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${PORTEVAL_MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${PORTEVAL_MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${PORTEVAL_MINGW_TRIPLET}-windres)

list(APPEND CMAKE_FIND_ROOT_PATH /usr/${PORTEVAL_MINGW_TRIPLET})
list(REMOVE_DUPLICATES CMAKE_FIND_ROOT_PATH)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")

# FindZLIB would otherwise take the import library of zlib1.dll.
set(ZLIB_USE_STATIC_LIBS ON)
