# Installation into a prefix, the CMake package for library users, and the .deb.
#
# Components: "tool" is the program, "manual" its manual page as written; "library" is
# the static library, its header and the package files for find_package(tavrik).
# cmake --install installs these three. "deb" holds what only the .deb carries: the
# manual page gzipped, the copyright file and the changelog.

include(GNUInstallDirs)
# Directories made by the installation are 0755 whatever the umask, in a prefix and in
# the .deb alike (installed files get 0644 or 0755 anyway).
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
  OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
include(CMakePackageConfigHelpers)

add_library(tavrik::tavrik ALIAS tavrik_core)
set_target_properties(tavrik_core PROPERTIES EXPORT_NAME tavrik)
# Installed users see only the public header directory, never src/.
target_include_directories(tavrik_core INTERFACE $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}>)

install(TARGETS tavrik
  RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT tool)
install(FILES doc/tavrik.1
  DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT manual)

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

# cpack -G DEB: the package "tavrik" with the program, its manual page, the copyright
# file and the changelog, laid out as Debian's policy asks (lintian checks it in CI).
if(UNIX)
  # The changelog's newest entry names the version it describes; a new project version
  # needs an entry of its own before it can be packaged.
  set(tavrik_changelog ${CMAKE_CURRENT_SOURCE_DIR}/packaging/deb/changelog)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${tavrik_changelog})
  file(STRINGS ${tavrik_changelog} tavrik_changelog_top LIMIT_COUNT 1)
  if(NOT tavrik_changelog_top MATCHES "^tavrik \\(([^)]+)\\) ")
    message(FATAL_ERROR "packaging/deb/changelog: the first line is no entry heading")
  endif()
  if(NOT CMAKE_MATCH_1 STREQUAL PROJECT_VERSION)
    message(FATAL_ERROR "packaging/deb/changelog: the newest entry is version "
      "${CMAKE_MATCH_1}, the project is ${PROJECT_VERSION}")
  endif()

  # gzip -9n: the best compression, and no name or time stamp in the header, so the
  # same sources give the same package.
  find_program(TAVRIK_GZIP gzip REQUIRED)
  set(tavrik_deb_dir ${CMAKE_CURRENT_BINARY_DIR}/deb)
  set(tavrik_deb_gzipped)
  foreach(pair "doc/tavrik.1|tavrik.1.gz" "packaging/deb/changelog|changelog.gz")
    string(REPLACE "|" ";" pair "${pair}")
    list(GET pair 0 source)
    list(GET pair 1 gzipped)
    add_custom_command(OUTPUT ${tavrik_deb_dir}/${gzipped}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${tavrik_deb_dir}
      COMMAND ${TAVRIK_GZIP} -9n -c ${CMAKE_CURRENT_SOURCE_DIR}/${source} > ${tavrik_deb_dir}/${gzipped}
      DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${source}
      COMMENT "Compressing ${source} for the .deb"
      VERBATIM)
    list(APPEND tavrik_deb_gzipped ${tavrik_deb_dir}/${gzipped})
  endforeach()
  add_custom_target(tavrik_deb_files ALL DEPENDS ${tavrik_deb_gzipped})

  set(tavrik_docdir ${CMAKE_INSTALL_DATAROOTDIR}/doc/tavrik)
  # EXCLUDE_FROM_ALL: cmake --install leaves these out; cpack names the component.
  install(FILES ${tavrik_deb_dir}/tavrik.1.gz
    DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT deb EXCLUDE_FROM_ALL)
  install(FILES packaging/deb/copyright ${tavrik_deb_dir}/changelog.gz
    DESTINATION ${tavrik_docdir} COMPONENT deb EXCLUDE_FROM_ALL)
endif()

set(TAVRIK_PACKAGE_MAINTAINER "tavrik maintainers <tavrik@example.invalid>"
  CACHE STRING "Maintainer field of the .deb")
set(CPACK_PACKAGE_NAME tavrik)
set(CPACK_PACKAGE_VENDOR "tavrik")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
  "line-by-line converter between JIS 7-bit, Shift JIS and EUC-JP")
# The extended description, at most 80 columns a line; an empty line parts paragraphs.
set(CPACK_PACKAGE_DESCRIPTION
  "tavrik reads a Japanese text file, decides the encoding of every line on its
own and writes each line in JIS 7-bit (ISO-2022-JP), Shift JIS or EUC-JP, one
output line for every input line, so a file that mixes encodings converts
correctly.

On the way it widens half-width katakana to full-width ones and moves the IBM
extension characters of Shift JIS to their NEC codes. Broken bytes are never
rejected: they pass through unchanged.")
set(CPACK_PACKAGE_CONTACT "${TAVRIK_PACKAGE_MAINTAINER}")
# One package of the program and the .deb's files; not the plain manual page, which the
# gzipped one replaces, nor the library.
set(CPACK_COMPONENTS_ALL tool deb)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_GROUPING ALL_COMPONENTS_IN_ONE)
set(CPACK_DEBIAN_PACKAGE_NAME tavrik)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION text)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# Modes 0644 for the files in the package's control archive, whatever the umask.
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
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
