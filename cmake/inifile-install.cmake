# Installs the INI library for other projects: its header, the static library, a CMake
# package (find_package(inifile) -> inifile::inifile) and a pkg-config file.
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

set(INIFILE_CMAKE_DIR "${CMAKE_INSTALL_LIBDIR}/cmake/inifile")
set(INIFILE_PKGCONFIG_DIR "${CMAKE_INSTALL_LIBDIR}/pkgconfig")

set_target_properties(inifile PROPERTIES
  EXPORT_NAME inifile
  PUBLIC_HEADER "${PROJECT_SOURCE_DIR}/src/inifile/ini_file.h")
install(TARGETS inifile EXPORT inifileTargets
  ARCHIVE DESTINATION "${CMAKE_INSTALL_LIBDIR}" COMPONENT library
  INCLUDES DESTINATION "${CMAKE_INSTALL_INCLUDEDIR}"
  PUBLIC_HEADER DESTINATION "${CMAKE_INSTALL_INCLUDEDIR}/inifile" COMPONENT library)
install(EXPORT inifileTargets
  NAMESPACE inifile::
  DESTINATION "${INIFILE_CMAKE_DIR}"
  COMPONENT library)

configure_package_config_file(
  "${PROJECT_SOURCE_DIR}/cmake/inifileConfig.cmake.in"
  "${PROJECT_BINARY_DIR}/inifileConfig.cmake"
  INSTALL_DESTINATION "${INIFILE_CMAKE_DIR}")
write_basic_package_version_file(
  "${PROJECT_BINARY_DIR}/inifileConfigVersion.cmake"
  VERSION "${PROJECT_VERSION}"
  COMPATIBILITY SameMajorVersion)
install(FILES
  "${PROJECT_BINARY_DIR}/inifileConfig.cmake"
  "${PROJECT_BINARY_DIR}/inifileConfigVersion.cmake"
  DESTINATION "${INIFILE_CMAKE_DIR}"
  COMPONENT library)

# The .pc file finds its prefix from its own place, so an install under any
# --prefix (or a copied tree) still points at the right header and library.
if(IS_ABSOLUTE "${CMAKE_INSTALL_LIBDIR}" OR IS_ABSOLUTE "${CMAKE_INSTALL_INCLUDEDIR}")
  set(INIFILE_PC_PREFIX "${CMAKE_INSTALL_PREFIX}")
  set(INIFILE_PC_LIBDIR "${CMAKE_INSTALL_FULL_LIBDIR}")
  set(INIFILE_PC_INCLUDEDIR "${CMAKE_INSTALL_FULL_INCLUDEDIR}")
else()
  file(RELATIVE_PATH up "/root/${INIFILE_PKGCONFIG_DIR}" "/root")
  string(REGEX REPLACE "/$" "" up "${up}")
  set(INIFILE_PC_PREFIX "\${pcfiledir}/${up}")
  set(INIFILE_PC_LIBDIR "\${prefix}/${CMAKE_INSTALL_LIBDIR}")
  set(INIFILE_PC_INCLUDEDIR "\${prefix}/${CMAKE_INSTALL_INCLUDEDIR}")
endif()
configure_file("${PROJECT_SOURCE_DIR}/cmake/inifile.pc.in" "${PROJECT_BINARY_DIR}/inifile.pc" @ONLY)
install(FILES "${PROJECT_BINARY_DIR}/inifile.pc"
  DESTINATION "${INIFILE_PKGCONFIG_DIR}"
  COMPONENT library)
