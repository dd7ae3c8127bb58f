# Installation into a prefix, the CMake package for library users, and the .deb.
#
# Components: "tool" is the program and its manual page (what the .deb holds);
# "library" is the static library, its header and the package files for
# find_package(tavrik). cmake --install installs both.

include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

add_library(tavrik::tavrik ALIAS tavrik_core)
set_target_properties(tavrik_core PROPERTIES EXPORT_NAME tavrik)
# Installed users see only the public header directory, never src/.
target_include_directories(tavrik_core INTERFACE $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}>)

install(TARGETS tavrik
  RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT tool)
install(FILES doc/tavrik.1
  DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT tool)

set(tavrik_cmake_dir ${CMAKE_INSTALL_LIBDIR}/cmake/tavrik)
install(TARGETS tavrik_core EXPORT tavrik_targets
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT library)
install(FILES include/tavrik/tavrik.h
  DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/tavrik COMPONENT library)
install(EXPORT tavrik_targets
  NAMESPACE tavrik::
  FILE tavrik-targets.cmake
  DESTINATION ${tavrik_cmake_dir} COMPONENT library)
configure_package_config_file(cmake/tavrik-config.cmake.in
  ${CMAKE_CURRENT_BINARY_DIR}/tavrik-config.cmake
  INSTALL_DESTINATION ${tavrik_cmake_dir})
write_basic_package_version_file(${CMAKE_CURRENT_BINARY_DIR}/tavrik-config-version.cmake
  COMPATIBILITY SameMinorVersion)
install(FILES
  ${CMAKE_CURRENT_BINARY_DIR}/tavrik-config.cmake
  ${CMAKE_CURRENT_BINARY_DIR}/tavrik-config-version.cmake
  DESTINATION ${tavrik_cmake_dir} COMPONENT library)

# cpack -G DEB: the package "tavrik" with the program and its manual page.
set(TAVRIK_PACKAGE_MAINTAINER "tavrik maintainers <tavrik@example.invalid>"
  CACHE STRING "Maintainer field of the .deb")
set(CPACK_PACKAGE_NAME tavrik)
set(CPACK_PACKAGE_VENDOR "tavrik")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
  "line-by-line converter between JIS 7-bit, Shift JIS and EUC-JP")
set(CPACK_COMPONENT_TOOL_DESCRIPTION
  "tavrik reads a Japanese text file, decides the encoding of every line on its own,
and writes each line in JIS 7-bit, Shift JIS or EUC-JP, one output line per input line.")
set(CPACK_PACKAGE_CONTACT "${TAVRIK_PACKAGE_MAINTAINER}")
set(CPACK_COMPONENTS_ALL tool)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_DEBIAN_TOOL_PACKAGE_NAME tavrik)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION text)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${TAVRIK_PACKAGE_MAINTAINER}")
# Depends is computed from the binary when dpkg-shlibdeps and file are there (Debian
# packages dpkg-dev and file); otherwise it names the two libraries the program links.
find_program(TAVRIK_DPKG_SHLIBDEPS dpkg-shlibdeps)
find_program(TAVRIK_FILE file)
if(TAVRIK_DPKG_SHLIBDEPS AND TAVRIK_FILE)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
else()
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "libc6, libstdc++6")
endif()
include(CPack)
