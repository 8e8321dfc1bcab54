# SPDX-License-Identifier: BSD-2-Clause
# The Debian packages of a release, made by cpack's DEB generator from the
# three install components:
#   libreverse1     (runtime)      the shared library and its soname link
#   libreverse-dev  (development)  reverse.h, libReverse.so, the CMake
#                                  package and reverse.pc
#   reverse-video   (tool)         the tool and its manual page
# each with a copyright file in Debian's machine-readable format and the
# changelog in /usr/share/doc/PACKAGE. The dependencies on system libraries
# are dpkg-shlibdeps' findings; libreverse-dev and reverse-video depend on
# the libreverse1 of their own build. The version and the maintainer are
# those of the latest entry in cmake/debian/changelog.
#   cmake --workflow --preset package

# GNUInstallDirs picks Debian's multiarch library folder
# (lib/x86_64-linux-gnu) only for the prefix /usr.
if(NOT CMAKE_INSTALL_PREFIX STREQUAL "/usr")
  message(FATAL_ERROR "REVERSE_DEBIAN_PACKAGES needs CMAKE_INSTALL_PREFIX=/usr "
                      "(the package preset sets it), not ${CMAKE_INSTALL_PREFIX}")
endif()

# The latest changelog entry: source name, version and maintainer.
set(REVERSE_DEBIAN_CHANGELOG ${CMAKE_CURRENT_LIST_DIR}/debian/changelog)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
  ${REVERSE_DEBIAN_CHANGELOG} ${PROJECT_SOURCE_DIR}/LICENSE)
file(STRINGS ${REVERSE_DEBIAN_CHANGELOG} changelog_lines)
list(GET changelog_lines 0 changelog_heading)
if(NOT changelog_heading MATCHES "^([a-z0-9][a-z0-9.+-]*) \\(([^() ]+)\\) ")
  message(FATAL_ERROR "cmake/debian/changelog: the first line is not an entry's heading: "
                      "${changelog_heading}")
endif()
set(REVERSE_DEBIAN_SOURCE ${CMAKE_MATCH_1})
if(NOT CMAKE_MATCH_2 STREQUAL PROJECT_VERSION)
  message(FATAL_ERROR "cmake/debian/changelog: the latest entry is for ${CMAKE_MATCH_2}, "
                      "the project is at ${PROJECT_VERSION}; add an entry for this release")
endif()
set(REVERSE_DEBIAN_MAINTAINER)
foreach(line IN LISTS changelog_lines)
  if(line MATCHES "^ -- ([^<>]+ <[^<>]+>)  ")
    set(REVERSE_DEBIAN_MAINTAINER "${CMAKE_MATCH_1}")
    break()
  endif()
endforeach()
if(NOT REVERSE_DEBIAN_MAINTAINER)
  message(FATAL_ERROR "cmake/debian/changelog: the latest entry has no ' -- NAME <ADDRESS>  DATE' line")
endif()

# The copyright file, made from LICENSE: its holder line, and its terms as
# the text of a stand-alone License paragraph (each line indented by one
# space, an empty line written as " .").
file(READ ${PROJECT_SOURCE_DIR}/LICENSE license)
if(NOT license MATCHES "\nCopyright \\(c\\) ([^\n]+)\n+([^\n].*)$")
  message(FATAL_ERROR "LICENSE: no 'Copyright (c) ...' line followed by the terms")
endif()
set(license_holder "${CMAKE_MATCH_1}")
string(STRIP "${CMAKE_MATCH_2}" license_terms)
string(REGEX REPLACE "\n[ \t]*\n" "\n.\n" license_terms "${license_terms}")
string(REPLACE "\n" "\n " license_terms "${license_terms}")
file(WRITE ${PROJECT_BINARY_DIR}/debian/copyright
"Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/
Upstream-Name: ${PROJECT_NAME}
Upstream-Contact: ${REVERSE_DEBIAN_MAINTAINER}

Files: *
Copyright: ${license_holder}
License: BSD-2-Clause

License: BSD-2-Clause
 ${license_terms}
")

include(${CMAKE_CURRENT_LIST_DIR}/GzipFile.cmake)
reverse_gzip_file(${REVERSE_DEBIAN_CHANGELOG} ${PROJECT_BINARY_DIR}/debian/changelog.gz
  reverse_debian_changelog_gz)

set(CPACK_DEBIAN_RUNTIME_PACKAGE_NAME libreverse${PROJECT_VERSION_MAJOR})
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_NAME libreverse-dev)
set(CPACK_DEBIAN_TOOL_PACKAGE_NAME reverse-video)

# A version that is the project's own (no Debian revision) makes native
# packages, whose Debian changelog is /usr/share/doc/PACKAGE/changelog.gz.
foreach(component IN ITEMS runtime development tool)
  string(TOUPPER ${component} upper)
  set(doc_dir ${CMAKE_INSTALL_DATAROOTDIR}/doc/${CPACK_DEBIAN_${upper}_PACKAGE_NAME})
  install(FILES ${PROJECT_BINARY_DIR}/debian/copyright ${PROJECT_BINARY_DIR}/debian/changelog.gz
    DESTINATION ${doc_dir} COMPONENT ${component})
  list(APPEND REVERSE_INSTALLED_EXTRA_FILES ${doc_dir}/copyright ${doc_dir}/changelog.gz)
endforeach()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ${REVERSE_DEBIAN_SOURCE})
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "${REVERSE_DEBIAN_MAINTAINER}")
set(CPACK_PACKAGING_INSTALL_PREFIX ${CMAKE_INSTALL_PREFIX})
set(CPACK_PACKAGE_DIRECTORY ${PROJECT_BINARY_DIR}/packages)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL runtime development tool)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SOURCE ${REVERSE_DEBIAN_SOURCE})
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
  OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

# Depends from dpkg-shlibdeps. It finds the tool's libReverse.so.1 in the
# build folder and, as no installed package provides it, leaves it to the
# component dependency below.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ${PROJECT_BINARY_DIR})
set(CPACK_DEBIAN_ENABLE_COMPONENT_DEPENDS ON)
# libreverse1's shlibs file: programs built against this version need at
# least this version.
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS_POLICY ">=")

set(REVERSE_DEBIAN_ABOUT
"Reverse finds the reverse-video blocks of a bitonal page (black banners
with white lettering, dark table headers, dark sidebars) and rewrites each
of them in place as dark-on-light content, so that an OCR engine reads them
like the rest of the page.
")

set(CPACK_DEBIAN_RUNTIME_PACKAGE_SECTION libs)
# dpkg runs ldconfig once the library is unpacked through this trigger.
# (cpack also writes a postinst and a postrm that call ldconfig for any
# library under /usr/lib, and has no setting to leave them out: lintian's
# maintscript-calls-ldconfig warnings on them are known.)
file(WRITE ${PROJECT_BINARY_DIR}/debian/triggers "activate-noawait ldconfig\n")
set(CPACK_DEBIAN_RUNTIME_PACKAGE_CONTROL_EXTRA ${PROJECT_BINARY_DIR}/debian/triggers)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_COMPONENT_RUNTIME_DESCRIPTION
"library rewriting the reverse-video blocks of bitonal pages
${REVERSE_DEBIAN_ABOUT}
This package holds the shared library.")

set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_SECTION libdevel)
set(CPACK_COMPONENT_DEVELOPMENT_DEPENDS runtime)
set(CPACK_COMPONENT_DEVELOPMENT_DESCRIPTION
"library rewriting the reverse-video blocks of bitonal pages - development
${REVERSE_DEBIAN_ABOUT}
This package holds the C header reverse.h, the CMake package (target
Reverse::Reverse) and the pkg-config file reverse.pc.")

set(CPACK_DEBIAN_TOOL_PACKAGE_SECTION graphics)
set(CPACK_COMPONENT_TOOL_DEPENDS runtime)
set(CPACK_COMPONENT_TOOL_DESCRIPTION
"command-line tool rewriting the reverse-video blocks of scanned pages
${REVERSE_DEBIAN_ABOUT}
This package holds reverse-video, which corrects image files (PBM, PNG,
TIFF and the other formats Leptonica reads), singly or in batches, prints
the blocks found and can draw them on an overlay picture.")

include(CPack)

# The test of the packages, run after cpack (the package workflow's last
# step): it unpacks them, runs the tool and builds the consumers from
# there, and runs lintian.
enable_testing()
add_subdirectory(tests/package)
