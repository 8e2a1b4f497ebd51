# quilvane_exact_math: the compiler flags that keep the output fixed to the
# bit, in one place. Every target that compiles the library's code or
# compares with it (the library's objects, the tests, the fuzz targets, the
# tools and the benchmarks) links it, so that none can drift from the
# others: no contraction of products and sums into fused multiply-adds, no
# fast-math, and SSE2 arithmetic where the target is 32-bit x86
# (cmake/QuilvaneFloatFlags.cmake).
include(${CMAKE_CURRENT_LIST_DIR}/QuilvaneFloatFlags.cmake)
add_library(quilvane_exact_math INTERFACE)
target_compile_options(quilvane_exact_math INTERFACE -ffp-contract=off -fno-fast-math)
quilvane_float_flags(QUILVANE_FLOAT_FLAGS)
target_compile_options(quilvane_exact_math INTERFACE ${QUILVANE_FLOAT_FLAGS})
