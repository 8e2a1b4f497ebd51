# cmake -DSOURCE_DIR=<repo> -P float_flags.cmake
# The floating-point flags the build adds for each target processor,
# Emscripten's (which reports x86) included.
include(${SOURCE_DIR}/cmake/QuilvaneFloatFlags.cmake)

function(expect what want)
  quilvane_float_flags(got)
  if(NOT got STREQUAL want)
    message(SEND_ERROR "${what}: got '${got}', want '${want}'")
  endif()
endfunction()

unset(EMSCRIPTEN)
foreach(cpu i386 i686 x86)
  set(CMAKE_SYSTEM_PROCESSOR ${cpu})
  expect("32-bit x86 (${cpu})" "-msse2;-mfpmath=sse")
endforeach()
foreach(cpu x86_64 AMD64 armv7-a aarch64)
  set(CMAKE_SYSTEM_PROCESSOR ${cpu})
  expect("${cpu}" "")
endforeach()

set(EMSCRIPTEN 1)
set(CMAKE_SYSTEM_PROCESSOR x86)
expect("Emscripten (x86)" "")
