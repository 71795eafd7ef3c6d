# What `cmake --install` puts in place, in the GNUInstallDirs layout:
#   LIBDIR      libsjpp.so and its version links (Windows: the import library
#               libsjpp.dll.a), the CMake package in cmake/sjpp, pkgconfig/sjpp.pc
#   BINDIR      the sjpp command (Windows: sjpp.exe, and sjpp.dll for programs that load it)
#   INCLUDEDIR  sjpp.h
#   MANDIR      man1/sjpp.1 (not on Windows)
#   DOCDIR      LICENSE (share/doc/sjpp; the Windows archive has it at its top)
# Components, split as a Debian system splits a library into packages:
# Library (the shared library with its SONAME link; Windows: sjpp.dll),
# Development (header, libsjpp.so link or import library, package files) and
# Command (the command, its manual page and the licence).
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

set(SJPP_INSTALL_CMAKEDIR "${CMAKE_INSTALL_LIBDIR}/cmake/sjpp" CACHE STRING
  "Where the CMake package files go, relative to the install prefix")
set(SJPP_INSTALL_PKGCONFIGDIR "${CMAKE_INSTALL_LIBDIR}/pkgconfig" CACHE STRING
  "Where sjpp.pc goes, relative to the install prefix")

# The same name for the library in this build tree as in an installed package,
# for projects that take sjpp in with add_subdirectory or FetchContent.
add_library(sjpp::sjpp ALIAS sjpp)

install(TARGETS sjpp EXPORT sjppTargets
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
    COMPONENT Library NAMELINK_COMPONENT Development
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT Development
  RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT Library
  PUBLIC_HEADER DESTINATION ${CMAKE_INSTALL_INCLUDEDIR} COMPONENT Development
  INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})

# The command, linked from the library's objects: it needs no library beside it.
install(TARGETS sjpp_host RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT Command)
if(NOT WIN32)
  install(FILES ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION ${CMAKE_INSTALL_DOCDIR} COMPONENT Command)
endif()

# CMake package: find_package(sjpp) gives the imported target sjpp::sjpp.
install(EXPORT sjppTargets
  NAMESPACE sjpp::
  FILE sjppTargets.cmake
  DESTINATION ${SJPP_INSTALL_CMAKEDIR}
  COMPONENT Development)
configure_package_config_file(
  ${CMAKE_CURRENT_LIST_DIR}/sjppConfig.cmake.in
  ${PROJECT_BINARY_DIR}/packaging/sjppConfig.cmake
  INSTALL_DESTINATION ${SJPP_INSTALL_CMAKEDIR})
write_basic_package_version_file(
  ${PROJECT_BINARY_DIR}/packaging/sjppConfigVersion.cmake
  VERSION ${PROJECT_VERSION}
  COMPATIBILITY SameMajorVersion)
install(FILES
  ${PROJECT_BINARY_DIR}/packaging/sjppConfig.cmake
  ${PROJECT_BINARY_DIR}/packaging/sjppConfigVersion.cmake
  DESTINATION ${SJPP_INSTALL_CMAKEDIR}
  COMPONENT Development)

# pkg-config. With relative directories the paths are given from the .pc
# file's own place (${pcfiledir}), so an installed tree can be moved, and an
# install with `cmake --install --prefix` elsewhere is right as it stands.
if(IS_ABSOLUTE "${CMAKE_INSTALL_LIBDIR}" OR IS_ABSOLUTE "${CMAKE_INSTALL_INCLUDEDIR}"
   OR IS_ABSOLUTE "${SJPP_INSTALL_PKGCONFIGDIR}")
  set(SJPP_PC_PREFIX "${CMAKE_INSTALL_PREFIX}")
  set(SJPP_PC_LIBDIR "${CMAKE_INSTALL_FULL_LIBDIR}")
  set(SJPP_PC_INCLUDEDIR "${CMAKE_INSTALL_FULL_INCLUDEDIR}")
else()
  file(RELATIVE_PATH sjpp_pc_up "/sjpp-root/${SJPP_INSTALL_PKGCONFIGDIR}" "/sjpp-root")
  string(REGEX REPLACE "/$" "" sjpp_pc_up "${sjpp_pc_up}")
  set(SJPP_PC_PREFIX "\${pcfiledir}/${sjpp_pc_up}")
  set(SJPP_PC_LIBDIR "\${prefix}/${CMAKE_INSTALL_LIBDIR}")
  set(SJPP_PC_INCLUDEDIR "\${prefix}/${CMAKE_INSTALL_INCLUDEDIR}")
endif()
configure_file(${CMAKE_CURRENT_LIST_DIR}/sjpp.pc.in ${PROJECT_BINARY_DIR}/packaging/sjpp.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/packaging/sjpp.pc
  DESTINATION ${SJPP_INSTALL_PKGCONFIGDIR}
  COMPONENT Development)

# Manual page, with the version filled in now and the installed paths at
# install time, from the prefix installed into.
if(NOT WIN32)
  configure_file(${CMAKE_CURRENT_LIST_DIR}/install_man_page.cmake.in
    ${PROJECT_BINARY_DIR}/packaging/install_man_page.cmake @ONLY)
  install(SCRIPT ${PROJECT_BINARY_DIR}/packaging/install_man_page.cmake COMPONENT Command)
endif()
