# Installation and the Debian package.
include(GNUInstallDirs)

set(OBJCOUNT_MAINTAINER "The objcount developers <objcount@example.org>"
    CACHE STRING "Maintainer named in the Debian package")

option(OBJCOUNT_PACKAGE_FILES
       "Install the copyright, changelog and lintian override from debian/ \
(off where debhelper installs them)" ON)

# The man page and the changelog, compressed as Debian ships them (-n: no
# name or time stamp in the header, so the bytes are the same each build).
configure_file(docs/objcount.1.in objcount.1 @ONLY)
set(man_page_gz ${CMAKE_CURRENT_BINARY_DIR}/objcount.1.gz)
set(changelog_gz ${CMAKE_CURRENT_BINARY_DIR}/changelog.gz)
add_custom_command(OUTPUT ${man_page_gz}
  COMMAND gzip -9n -c ${CMAKE_CURRENT_BINARY_DIR}/objcount.1 > ${man_page_gz}
  DEPENDS ${CMAKE_CURRENT_BINARY_DIR}/objcount.1)
add_custom_command(OUTPUT ${changelog_gz}
  COMMAND gzip -9n -c ${CMAKE_CURRENT_SOURCE_DIR}/debian/changelog > ${changelog_gz}
  DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/debian/changelog)
add_custom_target(compressed_docs ALL DEPENDS ${man_page_gz} ${changelog_gz})

install(TARGETS objcount RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(TARGETS objcount_windows objcount_reader objcount_decoders_module
        LIBRARY DESTINATION ${OBJCOUNT_MODULE_INSTALL_DIR})
install(FILES ${man_page_gz} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES README.md DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(DIRECTORY docs/ DESTINATION ${CMAKE_INSTALL_DOCDIR}/docs
        FILES_MATCHING PATTERN "*.png")
install(DIRECTORY examples/ DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples
        FILES_MATCHING PATTERN "*.bmp")
if(OBJCOUNT_PACKAGE_FILES)
  install(FILES debian/copyright ${changelog_gz}
          DESTINATION ${CMAKE_INSTALL_DOCDIR})
  install(FILES debian/objcount.lintian-overrides
          DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/lintian/overrides
          RENAME objcount)
endif()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME objcount)
set(CPACK_PACKAGE_CONTACT "${OBJCOUNT_MAINTAINER}")
# The description is the one in debian/control, less the indent of its
# continuation lines.
file(READ debian/control control)
string(REGEX MATCH "\nDescription: [^\n]*(\n [^\n]*)*" description "${control}")
string(REGEX REPLACE "^\nDescription: " "" description "${description}")
string(REPLACE "\n " "\n" description "${description}")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "${description}")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_STRIP_FILES ON)
include(CPack)
