# Cross build for 32-bit Arm (ARMv7-A, VFPv3-D16, soft-float calling
# convention as armeabi-v7a uses it) with Debian's arm-linux-gnueabi GCC.
#   cmake -S . -B build-arm -G Ninja \
#     -DCMAKE_TOOLCHAIN_FILE=cmake/toolchains/arm-linux-gnueabi.cmake
# Test programs run under qemu-arm, so ctest works on an x86-64 host.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR armv7-a)

set(QUILVANE_ARM_TRIPLE arm-linux-gnueabi CACHE STRING "GNU triple of the Arm cross toolchain")
set(QUILVANE_ARM_SYSROOT /usr/${QUILVANE_ARM_TRIPLE} CACHE PATH "Arm target root (libc, libstdc++)")

set(CMAKE_C_COMPILER ${QUILVANE_ARM_TRIPLE}-gcc)
set(CMAKE_CXX_COMPILER ${QUILVANE_ARM_TRIPLE}-g++)

set(QUILVANE_ARM_FLAGS "-march=armv7-a -mfpu=vfpv3-d16 -mfloat-abi=softfp")
set(CMAKE_C_FLAGS_INIT "${QUILVANE_ARM_FLAGS}")
set(CMAKE_CXX_FLAGS_INIT "${QUILVANE_ARM_FLAGS}")

# Kept: roots given on the command line (an install prefix to find in).
list(APPEND CMAKE_FIND_ROOT_PATH ${QUILVANE_ARM_SYSROOT})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

find_program(QUILVANE_QEMU_ARM qemu-arm)
if(QUILVANE_QEMU_ARM)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${QUILVANE_QEMU_ARM} -L ${QUILVANE_ARM_SYSROOT})
endif()

# pkg-config must not hand out the host's x86-64 libraries: only the target's
# .pc files count (Debian's armel multiarch directory and the target root).
set(ENV{PKG_CONFIG_LIBDIR} "/usr/lib/${QUILVANE_ARM_TRIPLE}/pkgconfig:${QUILVANE_ARM_SYSROOT}/lib/pkgconfig")
set(ENV{PKG_CONFIG_PATH} "")
