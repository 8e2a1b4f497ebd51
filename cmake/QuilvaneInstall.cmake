# cmake --install: the headers, the shared library (with its soname links
# where the platform has them), a CMake package giving quilvane::quilvane
# (the C interface) and quilvane::cxx (the C++ layer, with its C++20), and a
# pkg-config file.
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

set(QUILVANE_INSTALL_CMAKEDIR ${CMAKE_INSTALL_LIBDIR}/cmake/quilvane
  CACHE STRING "Where the CMake package files go, relative to the prefix")
set(QUILVANE_INSTALL_PKGCONFIGDIR ${CMAKE_INSTALL_LIBDIR}/pkgconfig
  CACHE STRING "Where quilvane.pc goes, relative to the prefix")

install(TARGETS quilvane quilvane_cxx EXPORT quilvaneTargets
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT runtime NAMELINK_COMPONENT development
  RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT runtime
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT development
  INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
install(FILES ${PROJECT_SOURCE_DIR}/include/quilvane.h ${PROJECT_SOURCE_DIR}/include/quilvane.hpp
  DESTINATION ${CMAKE_INSTALL_INCLUDEDIR} COMPONENT development)

install(EXPORT quilvaneTargets NAMESPACE quilvane::
  DESTINATION ${QUILVANE_INSTALL_CMAKEDIR} COMPONENT development)
configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/quilvaneConfig.cmake.in
  ${PROJECT_BINARY_DIR}/quilvaneConfig.cmake
  INSTALL_DESTINATION ${QUILVANE_INSTALL_CMAKEDIR})
write_basic_package_version_file(${PROJECT_BINARY_DIR}/quilvaneConfigVersion.cmake
  COMPATIBILITY SameMinorVersion)
install(FILES ${PROJECT_BINARY_DIR}/quilvaneConfig.cmake ${PROJECT_BINARY_DIR}/quilvaneConfigVersion.cmake
  DESTINATION ${QUILVANE_INSTALL_CMAKEDIR} COMPONENT development)

# pkg-config links with -lquilvane, which needs the namelink; the Android
# library has its own file name, so name it there.
if(ANDROID)
  set(QUILVANE_PC_LIBS "-l:${QUILVANE_LIBRARY_FILE_NAME}")
else()
  set(QUILVANE_PC_LIBS "-lquilvane")
endif()
# The paths in quilvane.pc are relative to the prefix, so the installed tree
# can be moved.
file(RELATIVE_PATH QUILVANE_PC_PREFIX_FROM_PCDIR
  /${QUILVANE_INSTALL_PKGCONFIGDIR} /)
string(REGEX REPLACE "/$" "" QUILVANE_PC_PREFIX_FROM_PCDIR "${QUILVANE_PC_PREFIX_FROM_PCDIR}")
configure_file(${PROJECT_SOURCE_DIR}/cmake/quilvane.pc.in ${PROJECT_BINARY_DIR}/quilvane.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/quilvane.pc
  DESTINATION ${QUILVANE_INSTALL_PKGCONFIGDIR} COMPONENT development)
