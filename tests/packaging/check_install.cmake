# Installs the built project into a fresh prefix, checks what lands there,
# then builds and runs the consumer programs (one in C++, one in C) against
# it: found through find_package(quilvane), through add_subdirectory of the
# source tree, and through pkg-config. The C++ one sets no standard in
# CMake: quilvane::cxx brings C++20. Below C++20 quilvane.hpp stops with its
# own message.
#   cmake -DBUILD_DIR= -DSOURCE_DIR= -DWORK_DIR= -DGENERATOR= -DCXX_COMPILER=
#         -DCXX_FLAGS= -DC_COMPILER= -DC_FLAGS= -DTOOLCHAIN_FILE= -DEMULATOR=
#         -DLIBDIR= -DINCLUDEDIR= -DLIBRARY_FILE= -DSONAME= -DLINK_NAME=
#         -P check_install.cmake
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

# Configures, builds and runs both consumer programs in build_dir.
function(consume how build_dir)
  set(args -S ${consumer} -B ${build_dir} -G ${GENERATOR}
    -DCMAKE_C_COMPILER=${C_COMPILER} -DCMAKE_CXX_COMPILER=${CXX_COMPILER} ${ARGN})
  if(TOOLCHAIN_FILE)
    # The cross toolchain looks for packages only below its root paths.
    list(APPEND args -DCMAKE_TOOLCHAIN_FILE=${TOOLCHAIN_FILE} -DCMAKE_FIND_ROOT_PATH=${prefix})
  endif()
  run(${CMAKE_COMMAND} ${args})
  run(${CMAKE_COMMAND} --build ${build_dir} --parallel 4)
  foreach(program consumer c_consumer)
    run(${EMULATOR} ${build_dir}/${program})
    message(STATUS "${how}, ${program}: ${run_output}")
  endforeach()
endfunction()

# 1. CMake: find_package(quilvane) through CMAKE_PREFIX_PATH.
consume("find_package" ${WORK_DIR}/cmake-consumer -DCMAKE_PREFIX_PATH=${prefix})
# 2. CMake: the source tree as a subdirectory.
consume("add_subdirectory" ${WORK_DIR}/subdirectory-consumer -DQUILVANE_SOURCE_DIR=${SOURCE_DIR})

# 3. pkg-config, looking only into the new prefix.
find_program(PKG_CONFIG NAMES pkg-config pkgconf REQUIRED)
set(pc_env ${CMAKE_COMMAND} -E env PKG_CONFIG_LIBDIR=${prefix}/${LIBDIR}/pkgconfig PKG_CONFIG_PATH=)
run(${pc_env} ${PKG_CONFIG} --cflags --libs quilvane)
string(STRIP "${run_output}" pc_flags)
separate_arguments(pc_flags UNIX_COMMAND "${pc_flags}")
separate_arguments(cxx_flags UNIX_COMMAND "${CXX_FLAGS}")
separate_arguments(c_flags UNIX_COMMAND "${C_FLAGS}")
run(${CXX_COMPILER} ${cxx_flags} -std=c++20 ${consumer}/consumer.cpp ${pc_flags}
  -o ${WORK_DIR}/pkg-config-consumer)
run(${C_COMPILER} ${c_flags} -std=c99 ${consumer}/c_consumer.c ${pc_flags}
  -o ${WORK_DIR}/pkg-config-c-consumer)
foreach(program pkg-config-consumer pkg-config-c-consumer)
  run(${CMAKE_COMMAND} -E env LD_LIBRARY_PATH=${prefix}/${LIBDIR} ${EMULATOR} ${WORK_DIR}/${program})
  message(STATUS "${program}: ${run_output}")
endforeach()

# 4. Below C++20 the C++ layer refuses plainly, with its own message alone.
file(WRITE ${WORK_DIR}/cxx17.cpp "#include <quilvane.hpp>\n")
execute_process(COMMAND ${CXX_COMPILER} ${cxx_flags} -std=c++17 -fsyntax-only ${WORK_DIR}/cxx17.cpp ${pc_flags}
  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(rc EQUAL 0 OR NOT out MATCHES "quilvane.hpp needs C\\+\\+20" OR out MATCHES "span")
  message(FATAL_ERROR "C++17 build of the C++ consumer: exit ${rc}, wanted only the C++20 message:\n${out}")
endif()
