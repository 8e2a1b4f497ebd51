# Whether the test suite is built. AUTO (the default) builds it when
# GoogleTest is there, so that the library alone needs only a compiler and
# CMake; ON requires GoogleTest and stops, saying what to install, when it is
# missing; OFF never looks for it. Leaves QUILVANE_BUILD_TESTS set to ON or
# OFF for the rest of the build (the tools' tests follow it too).
set(QUILVANE_GTEST_SOURCE_DIR /usr/src/googletest CACHE PATH "GoogleTest sources for cross builds")

string(TOUPPER "${QUILVANE_BUILD_TESTS}" quilvane_tests_wanted)
if(NOT quilvane_tests_wanted STREQUAL "AUTO" AND NOT QUILVANE_BUILD_TESTS)
  set(QUILVANE_BUILD_TESTS OFF)
  return()
endif()

# A cross build cannot link the host's GoogleTest: it builds one for the
# target from the sources (cmake/QuilvaneCrossGTest.cmake).
if(CMAKE_CROSSCOMPILING)
  if(EXISTS ${QUILVANE_GTEST_SOURCE_DIR}/CMakeLists.txt)
    set(quilvane_have_gtest TRUE)
  else()
    set(quilvane_have_gtest FALSE)
  endif()
  set(quilvane_gtest_package "the GoogleTest sources in ${QUILVANE_GTEST_SOURCE_DIR} (Debian: googletest)")
else()
  find_package(GTest QUIET)
  set(quilvane_have_gtest ${GTest_FOUND})
  set(quilvane_gtest_package "GoogleTest (Debian: libgtest-dev)")
endif()

if(quilvane_have_gtest)
  set(QUILVANE_BUILD_TESTS ON)
elseif(quilvane_tests_wanted STREQUAL "AUTO")
  message(STATUS "The tests need ${quilvane_gtest_package}, which is missing: only the library and the tools "
    "are built (-DQUILVANE_BUILD_TESTS=ON makes this an error)")
  set(QUILVANE_BUILD_TESTS OFF)
else()
  message(FATAL_ERROR "QUILVANE_BUILD_TESTS is ON, but the tests need ${quilvane_gtest_package}, which is "
    "missing. Install it, or configure with -DQUILVANE_BUILD_TESTS=OFF for the library alone.")
endif()
