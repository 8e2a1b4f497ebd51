# Installs the built project into a fresh prefix, checks what lands there,
# then builds and runs a consumer program against it twice: found through
# find_package(quilvane) and through pkg-config.
#   cmake -DBUILD_DIR= -DSOURCE_DIR= -DWORK_DIR= -DGENERATOR= -DCXX_COMPILER=
#         -DCXX_FLAGS= -DTOOLCHAIN_FILE= -DEMULATOR= -DLIBDIR= -DINCLUDEDIR=
#         -DLIBRARY_FILE= -DSONAME= -DLINK_NAME= -P check_install.cmake
# EMULATOR is the command that runs target programs, its words joined by
# '|' (empty when native);
# LINK_NAME is empty where the library has no namelink.

function(run)
  execute_process(COMMAND ${ARGV} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
  if(NOT rc EQUAL 0)
    list(JOIN ARGV " " cmd)
    message(FATAL_ERROR "failed (${rc}): ${cmd}\n${out}")
  endif()
  set(run_output "${out}" PARENT_SCOPE)
endfunction()

string(REPLACE "|" ";" EMULATOR "${EMULATOR}")
set(prefix ${WORK_DIR}/prefix)
file(REMOVE_RECURSE ${WORK_DIR})
run(${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${prefix})

# What the package holds.
foreach(f ${INCLUDEDIR}/quilvane.h ${INCLUDEDIR}/quilvane.hpp
          ${LIBDIR}/${LIBRARY_FILE}
          ${LIBDIR}/cmake/quilvane/quilvaneConfig.cmake
          ${LIBDIR}/cmake/quilvane/quilvaneConfigVersion.cmake
          ${LIBDIR}/cmake/quilvane/quilvaneTargets.cmake
          ${LIBDIR}/pkgconfig/quilvane.pc)
  if(NOT EXISTS ${prefix}/${f})
    message(FATAL_ERROR "not installed: ${f}")
  endif()
endforeach()
# The soname link and the namelink, each pointing one step down the chain.
if(NOT SONAME STREQUAL LIBRARY_FILE)
  file(READ_SYMLINK ${prefix}/${LIBDIR}/${SONAME} target)
  if(NOT target STREQUAL LIBRARY_FILE)
    message(FATAL_ERROR "${SONAME} points to '${target}', not ${LIBRARY_FILE}")
  endif()
endif()
if(LINK_NAME)
  file(READ_SYMLINK ${prefix}/${LIBDIR}/${LINK_NAME} target)
  if(NOT target STREQUAL SONAME)
    message(FATAL_ERROR "${LINK_NAME} points to '${target}', not ${SONAME}")
  endif()
endif()

set(consumer ${SOURCE_DIR}/tests/packaging/consumer)

# 1. CMake: find_package(quilvane) through CMAKE_PREFIX_PATH.
set(args -S ${consumer} -B ${WORK_DIR}/cmake-consumer -G ${GENERATOR}
  -DCMAKE_CXX_COMPILER=${CXX_COMPILER} -DCMAKE_PREFIX_PATH=${prefix})
if(TOOLCHAIN_FILE)
  # The cross toolchain looks for packages only below its root paths.
  list(APPEND args -DCMAKE_TOOLCHAIN_FILE=${TOOLCHAIN_FILE} -DCMAKE_FIND_ROOT_PATH=${prefix})
endif()
run(${CMAKE_COMMAND} ${args})
run(${CMAKE_COMMAND} --build ${WORK_DIR}/cmake-consumer)
run(${EMULATOR} ${WORK_DIR}/cmake-consumer/consumer)
message(STATUS "CMake consumer: ${run_output}")

# 2. pkg-config, looking only into the new prefix.
find_program(PKG_CONFIG NAMES pkg-config pkgconf REQUIRED)
set(pc_env ${CMAKE_COMMAND} -E env PKG_CONFIG_LIBDIR=${prefix}/${LIBDIR}/pkgconfig PKG_CONFIG_PATH=)
run(${pc_env} ${PKG_CONFIG} --cflags --libs quilvane)
string(STRIP "${run_output}" pc_flags)
separate_arguments(pc_flags UNIX_COMMAND "${pc_flags}")
separate_arguments(cxx_flags UNIX_COMMAND "${CXX_FLAGS}")
run(${CXX_COMPILER} ${cxx_flags} -std=c++20 ${consumer}/consumer.cpp ${pc_flags}
  -o ${WORK_DIR}/pkg-config-consumer)
run(${CMAKE_COMMAND} -E env LD_LIBRARY_PATH=${prefix}/${LIBDIR} ${EMULATOR} ${WORK_DIR}/pkg-config-consumer)
message(STATUS "pkg-config consumer: ${run_output}")
