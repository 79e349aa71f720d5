# Installation and the Debian package.
include(GNUInstallDirs)

set(OBJCOUNT_MAINTAINER "The objcount developers <objcount@example.org>"
    CACHE STRING "Maintainer named in the Debian package")

# The man page and the changelog, compressed as Debian ships them (-n: no
# name or time stamp in the header, so the bytes are the same each build).
configure_file(docs/objcount.1.in objcount.1 @ONLY)
configure_file(packaging/changelog.in changelog @ONLY)
set(man_page_gz ${CMAKE_CURRENT_BINARY_DIR}/objcount.1.gz)
set(changelog_gz ${CMAKE_CURRENT_BINARY_DIR}/changelog.gz)
add_custom_command(OUTPUT ${man_page_gz}
  COMMAND gzip -9n -c ${CMAKE_CURRENT_BINARY_DIR}/objcount.1 > ${man_page_gz}
  DEPENDS ${CMAKE_CURRENT_BINARY_DIR}/objcount.1)
add_custom_command(OUTPUT ${changelog_gz}
  COMMAND gzip -9n -c ${CMAKE_CURRENT_BINARY_DIR}/changelog > ${changelog_gz}
  DEPENDS ${CMAKE_CURRENT_BINARY_DIR}/changelog)
add_custom_target(compressed_docs ALL DEPENDS ${man_page_gz} ${changelog_gz})

# The licence in Debian's machine-readable form, its text taken from LICENSE:
# every line after the copyright line, indented, empty lines as " .".
file(STRINGS LICENSE license_lines)
list(SUBLIST license_lines 4 -1 license_lines)
set(LICENSE_TEXT "")
foreach(line IN LISTS license_lines)
  if(line STREQUAL "")
    string(APPEND LICENSE_TEXT " .\n")
  else()
    string(APPEND LICENSE_TEXT " ${line}\n")
  endif()
endforeach()
string(STRIP "${LICENSE_TEXT}" LICENSE_TEXT)
string(PREPEND LICENSE_TEXT " ")
configure_file(packaging/copyright.in copyright @ONLY)

install(TARGETS objcount RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(TARGETS objcount_windows objcount_reader
        LIBRARY DESTINATION ${OBJCOUNT_MODULE_INSTALL_DIR})
install(FILES ${man_page_gz} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES README.md ${CMAKE_CURRENT_BINARY_DIR}/copyright ${changelog_gz}
        DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(DIRECTORY docs/ DESTINATION ${CMAKE_INSTALL_DOCDIR}/docs
        FILES_MATCHING PATTERN "*.png")
install(DIRECTORY examples/ DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples
        FILES_MATCHING PATTERN "*.bmp")
install(FILES packaging/lintian-overrides
        DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/lintian/overrides
        RENAME objcount)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME objcount)
set(CPACK_PACKAGE_CONTACT "${OBJCOUNT_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
"count and locate red objects in four sample pictures
objcount reads Sample0.bmp to Sample3.bmp from the working directory. In
each picture, pixels whose red component is 40 or more are object; regions
of them joined horizontally or vertically and larger than 50 pixels are
numbered in scan order and located by their centroids.
.
It writes a report of the number of regions per picture, a report of each
region's number and centroid, and a result picture per sample (regions
white on black, numbered in red, centroids marked in green), and shows each
sample beside its result until a key is pressed.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_STRIP_FILES ON)
include(CPack)
