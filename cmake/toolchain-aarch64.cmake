# Cross build for the 64-bit ARM target with the Debian cross compiler; test programs run under
# qemu-aarch64 with the cross C library as its root for the dynamic loader. The cross C and C++
# runtime comes first on the library path: once arm64 multiarch packages are installed (the
# GStreamer element's), /lib/aarch64-linux-gnu holds the arm64 C library of another build, which
# the cross loader would otherwise find first and hang with. Other libraries (GStreamer) come
# from the multiarch folders.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(CMAKE_C_COMPILER aarch64-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)
set(CMAKE_CXX_COMPILER_TARGET aarch64-linux-gnu)
set(CMAKE_FIND_ROOT_PATH /usr/aarch64-linux-gnu)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
set(CMAKE_CROSSCOMPILING_EMULATOR
    qemu-aarch64;-L;/usr/aarch64-linux-gnu;-E;LD_LIBRARY_PATH=/usr/aarch64-linux-gnu/lib)
# pkg-config for the target: Debian's cross pkg-config (package pkgconf:arm64) reads the .pc files
# of the arm64 multiarch packages (GStreamer, for the element); the native one must never answer
# for the target. Where it is missing, the element is not built (cmake/CameraGStreamer.cmake).
set(PKG_CONFIG_EXECUTABLE /usr/bin/${CMAKE_CXX_COMPILER_TARGET}-pkg-config CACHE FILEPATH
    "pkg-config of the target")
