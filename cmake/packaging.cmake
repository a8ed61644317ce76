# The Debian package, made by `cpack -G DEB` in a build directory.

set(DUOSCAN_PACKAGE_MAINTAINER "duoscan developers <duoscan@example.org>"
    CACHE STRING "Maintainer of the Debian package: a name and a mail address")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME duoscan)
set(CPACK_PACKAGE_VENDOR "the duoscan developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
string(JOIN "\n" CPACK_PACKAGE_DESCRIPTION
       "duoscan compares two files of any size and lists every offset at which"
       "they differ: the offset in decimal and hexadecimal, and both byte values"
       "in decimal, hexadecimal and as characters. A start offset, an end offset"
       "and a page length can be given; ESC aborts a run."
       ""
       "On a terminal it shows an 80-column code page 437 screen; with its output"
       "redirected it writes the report as bytes with CR LF line ends.")
set(CPACK_RESOURCE_FILE_LICENSE "${PROJECT_SOURCE_DIR}/LICENSE")
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${DUOSCAN_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)

# Debian wants the manual page compressed, the licence as its copyright file and a
# changelog; a plain install keeps the files as they are.
string(TIMESTAMP DUOSCAN_CHANGELOG_DATE "%a, %d %b %Y %H:%M:%S +0000" UTC)
# The changelog is copied into the package as it is here: 0644 whatever the umask of the
# checkout, which a group-writable one would otherwise pass on.
configure_file(${CMAKE_CURRENT_LIST_DIR}/debian_changelog.in
               ${CMAKE_BINARY_DIR}/debian/changelog @ONLY
               FILE_PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
set(CPACK_DUOSCAN_CHANGELOG ${CMAKE_BINARY_DIR}/debian/changelog)
set(CPACK_DUOSCAN_MANDIR ${CMAKE_INSTALL_MANDIR})
set(CPACK_DUOSCAN_DOCDIR ${CMAKE_INSTALL_DOCDIR})
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/debian_layout.cmake)

include(CPack)
