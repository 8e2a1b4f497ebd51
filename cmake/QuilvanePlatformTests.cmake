# Tests of the build itself: the installed package and the library's names.
if(ANDROID)
  # The symbol table test then expects the Android soname.
  target_compile_definitions(quilvane_tests PRIVATE QUILVANE_ANDROID_ABI="${ANDROID_ABI}")
endif()

add_test(NAME library_naming
  COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${PROJECT_SOURCE_DIR}
    -P ${PROJECT_SOURCE_DIR}/tests/packaging/library_naming.cmake)
# The generated file the check reads is Ninja's; a cross build finds its
# GoogleTest another way (cmake/QuilvaneTestDependencies.cmake).
if(CMAKE_GENERATOR STREQUAL "Ninja" AND NOT CMAKE_CROSSCOMPILING)
  add_test(NAME tests_optional
    COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${PROJECT_SOURCE_DIR} -DWORK_DIR=${PROJECT_BINARY_DIR}/tests-optional
      -DGENERATOR=${CMAKE_GENERATOR} -DC_COMPILER=${CMAKE_C_COMPILER} -DCXX_COMPILER=${CMAKE_CXX_COMPILER}
      -P ${PROJECT_SOURCE_DIR}/tests/packaging/tests_optional.cmake)
endif()
add_test(NAME float_flags
  COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${PROJECT_SOURCE_DIR}
    -P ${PROJECT_SOURCE_DIR}/tests/packaging/float_flags.cmake)

if(ANDROID)
  set(link_name "")
else()
  set(link_name libquilvane.so)
endif()
string(REPLACE ";" "|" emulator "${CMAKE_CROSSCOMPILING_EMULATOR}")
add_test(NAME install_and_consume
  COMMAND ${CMAKE_COMMAND}
    -DBUILD_DIR=${PROJECT_BINARY_DIR}
    -DSOURCE_DIR=${PROJECT_SOURCE_DIR}
    -DWORK_DIR=${PROJECT_BINARY_DIR}/install-test
    -DGENERATOR=${CMAKE_GENERATOR}
    -DCXX_COMPILER=${CMAKE_CXX_COMPILER}
    "-DCXX_FLAGS=${CMAKE_CXX_FLAGS}"
    -DC_COMPILER=${CMAKE_C_COMPILER}
    "-DC_FLAGS=${CMAKE_C_FLAGS}"
    -DTOOLCHAIN_FILE=${CMAKE_TOOLCHAIN_FILE}
    "-DEMULATOR=${emulator}"
    -DLIBDIR=${CMAKE_INSTALL_LIBDIR}
    -DINCLUDEDIR=${CMAKE_INSTALL_INCLUDEDIR}
    -DLIBRARY_FILE=${QUILVANE_LIBRARY_FILE_NAME}
    -DSONAME=${QUILVANE_LIBRARY_SONAME}
    "-DLINK_NAME=${link_name}"
    -P ${PROJECT_SOURCE_DIR}/tests/packaging/check_install.cmake)
set_tests_properties(install_and_consume PROPERTIES TIMEOUT 300)
