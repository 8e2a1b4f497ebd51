# cmake -DSOURCE_DIR=<repo> -P library_naming.cmake
# The shared object's names as the build chooses them, on Linux and under the
# Android NDK's toolchain (which sets ANDROID and ANDROID_ABI).
include(${SOURCE_DIR}/cmake/QuilvaneNaming.cmake)

function(expect what got want)
  if(NOT got STREQUAL want)
    message(SEND_ERROR "${what}: got '${got}', want '${want}'")
  endif()
endfunction()

unset(ANDROID)
unset(ANDROID_ABI)
quilvane_library_naming(0.2.2 0)
expect("Linux file name" "${QUILVANE_LIBRARY_FILE_NAME}" "libquilvane.so.0.2.2")
expect("Linux soname" "${QUILVANE_LIBRARY_SONAME}" "libquilvane.so.0")

set(ANDROID TRUE)
foreach(abi armeabi-v7a arm64-v8a x86 x86_64)
  set(ANDROID_ABI ${abi})
  quilvane_library_naming(0.2.2 0)
  expect("Android ${abi} file name" "${QUILVANE_LIBRARY_FILE_NAME}" "quilvane_${abi}.so")
  expect("Android ${abi} soname" "${QUILVANE_LIBRARY_SONAME}" "quilvane_${abi}.so")
endforeach()
