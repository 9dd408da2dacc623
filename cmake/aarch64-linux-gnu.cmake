# Cross build for ARM64 Linux with Debian's toolchain (crossbuild-essential-arm64) against the
# arm64 libraries installed beside the native ones (dpkg --add-architecture arm64). The tests and
# the build's own tools run under qemu-user. scripts/cross-arm64.sh installs all of it.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(GRENADIER_CROSS_TRIPLE aarch64-linux-gnu)

set(CMAKE_C_COMPILER ${GRENADIER_CROSS_TRIPLE}-gcc)
set(CMAKE_CXX_COMPILER ${GRENADIER_CROSS_TRIPLE}-g++)
set(CMAKE_LIBRARY_ARCHITECTURE ${GRENADIER_CROSS_TRIPLE})

# Programs come from this machine; libraries, headers and CMake packages only from the target's
# multiarch folders (/usr/lib/aarch64-linux-gnu) or architecture-free ones (/usr/include,
# /usr/share), never the native x86-64 libraries.
set(CMAKE_FIND_ROOT_PATH /usr/${GRENADIER_CROSS_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY BOTH)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE BOTH)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE BOTH)
set(CMAKE_IGNORE_PATH /usr/lib/x86_64-linux-gnu /usr/lib/x86_64-linux-gnu/cmake)

# pkg-config reads the target's .pc files only.
set(ENV{PKG_CONFIG_LIBDIR}
    /usr/lib/${GRENADIER_CROSS_TRIPLE}/pkgconfig:/usr/share/pkgconfig)
set(ENV{PKG_CONFIG_PATH} "")

# Tests, the level check and the icon tool the build runs go through the emulator. Its -L prefix
# is where it looks first for the program's dynamic loader: that must be the loader of the
# multiarch libc6:arm64 (in /lib), the same build as the libc.so.6 the loader then finds in
# /lib/aarch64-linux-gnu. The cross compiler's own copy in /usr/aarch64-linux-gnu is an older
# build of glibc; a loader of one build with the libc of another hangs in the first
# pthread_create, so with -L /usr/aarch64-linux-gnu every program that starts a thread never
# gets past it.
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-aarch64-static -L /)
