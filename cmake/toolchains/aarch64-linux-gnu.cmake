# 64-bit ARM Linux with Debian's cross toolchain (crossbuild-essential-arm64) against a folder of
# arm64 packages unpacked by tools/cross_arm64.sh, so the machine's own amd64 packages are never
# touched. Programs built here run under qemu-aarch64-static, which CMake uses as the emulator
# for test discovery and for ctest.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(CMAKE_LIBRARY_ARCHITECTURE aarch64-linux-gnu)

set(CMAKE_C_COMPILER aarch64-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)

# The unpacked packages, kept outside the source tree: CMake's compiler check passes a root below
# the tree as a relative path and then resolves it against the wrong folder. The environment can
# point elsewhere (this file is read again by every try_compile, where only it carries over).
if(DEFINED ENV{FW_ARM64_SYSROOT})
  set(CMAKE_SYSROOT "$ENV{FW_ARM64_SYSROOT}")
else()
  set(CMAKE_SYSROOT "$ENV{HOME}/.cache/freewheel/arm64-sysroot/root")
endif()
if(NOT EXISTS "${CMAKE_SYSROOT}/usr/include")
  message(FATAL_ERROR "No arm64 packages in ${CMAKE_SYSROOT}: run tools/cross_arm64.sh sysroot (or make cross-arm64)")
endif()

set(CMAKE_FIND_ROOT_PATH "${CMAKE_SYSROOT}")
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# pkg-config must read the arm64 .pc files and prefix what they say with the folder.
set(ENV{PKG_CONFIG_SYSROOT_DIR} "${CMAKE_SYSROOT}")
set(ENV{PKG_CONFIG_LIBDIR} "${CMAKE_SYSROOT}/usr/lib/aarch64-linux-gnu/pkgconfig:${CMAKE_SYSROOT}/usr/share/pkgconfig")
set(ENV{PKG_CONFIG_PATH} "")

# The loader and the libraries a program asks for are looked up in the folder first.
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-aarch64-static -L "${CMAKE_SYSROOT}")
