# Android armeabi-v7a without the NDK, for the link check of
# scripts/check-android: Debian's Clang compiles for armv7a-linux-androideabi21
# (ARMv7-A, VFPv3-D16, soft-float calling convention, Thumb-2, as the NDK's
# default for this ABI without NEON) and lld links the shared object against
# link-only stub libc.so and libm.so. The headers are the GNU ones of the Arm
# cross toolchain (the NDK's bionic headers and libc++ are not available),
# so this checks the object the Android target gives, not the NDK's headers.
#   cmake -S . -B build/android-check -G Ninja -DQUILVANE_ANDROID_STUB_DIR=DIR \
#     -DCMAKE_TOOLCHAIN_FILE=cmake/toolchains/android-armv7a-stubs.cmake
# CMake's own Android support wants an NDK, so the system stays Linux and the
# variables the NDK's toolchain file sets are set here.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR armv7-a)
set(ANDROID ON)
set(ANDROID_ABI armeabi-v7a)
set(ANDROID_PLATFORM android-21)

set(QUILVANE_ANDROID_TRIPLE armv7a-linux-androideabi21)
set(QUILVANE_ANDROID_STUB_DIR "" CACHE PATH "Folder of the stub libc.so and libm.so to link against")
set(QUILVANE_ANDROID_HEADERS /usr/arm-linux-gnueabi/include CACHE PATH "C headers (the Arm cross toolchain's)")
set(QUILVANE_ANDROID_CXX_HEADERS /usr/arm-linux-gnueabi/include/c++/12 CACHE PATH "C++ headers")

set(CMAKE_C_COMPILER clang-14)
set(CMAKE_CXX_COMPILER clang++-14)
set(CMAKE_C_COMPILER_TARGET ${QUILVANE_ANDROID_TRIPLE})
set(CMAKE_CXX_COMPILER_TARGET ${QUILVANE_ANDROID_TRIPLE})

set(flags "-march=armv7-a -mfpu=vfpv3-d16 -mfloat-abi=softfp -mthumb -nostdlibinc")
set(CMAKE_C_FLAGS_INIT "${flags} -isystem ${QUILVANE_ANDROID_HEADERS}")
set(CMAKE_CXX_FLAGS_INIT "${flags} -isystem ${QUILVANE_ANDROID_CXX_HEADERS} -isystem ${QUILVANE_ANDROID_CXX_HEADERS}/arm-linux-gnueabi -isystem ${QUILVANE_ANDROID_HEADERS}")

# Nothing but what is named: the stubs, and the run-time helpers of the
# compiler (integer division and conversions, __aeabi_*), linked in
# statically from the Arm cross GCC's libgcc.a as the NDK links its own
# builtins. No C++ runtime: the library needs none.
execute_process(COMMAND arm-linux-gnueabi-gcc -print-libgcc-file-name
  OUTPUT_VARIABLE QUILVANE_ANDROID_BUILTINS OUTPUT_STRIP_TRAILING_WHITESPACE)
# (The compile flags reach the link too, where -nostdlibinc means nothing.)
set(CMAKE_SHARED_LINKER_FLAGS_INIT
  "-fuse-ld=lld -nostdlib -L${QUILVANE_ANDROID_STUB_DIR} -Wno-unused-command-line-argument")
set(CMAKE_C_STANDARD_LIBRARIES "${QUILVANE_ANDROID_BUILTINS} -lc")
set(CMAKE_CXX_STANDARD_LIBRARIES "${QUILVANE_ANDROID_BUILTINS} -lc")
# There is no C library to link a test program with.
set(CMAKE_TRY_COMPILE_TARGET_TYPE STATIC_LIBRARY)
