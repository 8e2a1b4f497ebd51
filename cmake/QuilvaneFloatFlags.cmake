# Compiler flags that keep the library's floating-point arithmetic the same
# as on every other target.
#
# 32-bit x86 compilers default to x87 arithmetic, whose wider registers
# round differently: the library asks for SSE2 there. Emscripten's toolchain
# also reports the processor as x86, but WebAssembly has IEEE arithmetic of
# its own and its compiler knows no x87 or SSE floating-point unit.

# Sets out_var in the caller's scope. Pure logic, so that a cmake -P script
# can check it.
function(quilvane_float_flags out_var)
  set(flags "")
  if(CMAKE_SYSTEM_PROCESSOR MATCHES "^(i.86|x86)$" AND NOT EMSCRIPTEN)
    set(flags -msse2 -mfpmath=sse)
  endif()
  set(${out_var} "${flags}" PARENT_SCOPE)
endfunction()
