# cmake -DSOURCE_DIR=<repo> -DWORK_DIR=<dir> -DGENERATOR=<g> -DC_COMPILER=<cc>
#       -DCXX_COMPILER=<c++> -P tests_optional.cmake
# The library needs no GoogleTest: with it hidden, the default configure
# succeeds, says why the tests are left out and configures no test program;
# asked for with QUILVANE_BUILD_TESTS=ON, the tests stop the configure with
# what to install.
foreach(var SOURCE_DIR WORK_DIR GENERATOR C_COMPILER CXX_COMPILER)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "tests_optional.cmake needs -D${var}=...")
  endif()
endforeach()
file(REMOVE_RECURSE ${WORK_DIR})

function(configure dir)
  execute_process(
    COMMAND ${CMAKE_COMMAND} -S ${SOURCE_DIR} -B ${WORK_DIR}/${dir} -G ${GENERATOR}
      -DCMAKE_C_COMPILER=${C_COMPILER} -DCMAKE_CXX_COMPILER=${CXX_COMPILER}
      -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON -DQUILVANE_BUILD_TOOLS=OFF ${ARGN}
    RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
  set(status ${status} PARENT_SCOPE)
  set(output "${out}${err}" PARENT_SCOPE)
endfunction()

configure(default)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "the library did not configure without GoogleTest:\n${output}")
endif()
if(NOT output MATCHES "The tests need GoogleTest")
  message(SEND_ERROR "no word of the tests left out:\n${output}")
endif()
file(READ ${WORK_DIR}/default/build.ninja ninja_file LIMIT 100000000)
if(NOT ninja_file MATCHES "libquilvane\\.so" OR ninja_file MATCHES "quilvane_tests")
  message(SEND_ERROR "without GoogleTest the build must have the library and no test program")
endif()

configure(required -DQUILVANE_BUILD_TESTS=ON)
if(status EQUAL 0)
  message(SEND_ERROR "QUILVANE_BUILD_TESTS=ON configured without GoogleTest")
elseif(NOT output MATCHES "QUILVANE_BUILD_TESTS is ON, but the tests need GoogleTest")
  message(SEND_ERROR "the failed configure does not say what is missing:\n${output}")
endif()
