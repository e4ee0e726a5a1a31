# `make deb` (cpack -G DEB in the build folder): a Debian package of what Install.cmake installs,
# named tardex_VERSION_ARCH.deb, installing under /usr.
set(TARDEX_PACKAGE_MAINTAINER "tardex maintainers <tardex@example.org>"
    CACHE STRING "Maintainer field of the Debian package: a name and an address")

set(CPACK_GENERATOR DEB)
# The staging install takes the door's component by name, so that it keeps its list of files
# apart from the one the last `make install` left (see Install.cmake).
set(CPACK_INSTALL_CMAKE_PROJECTS "${CMAKE_BINARY_DIR};${PROJECT_NAME};tardex;/")
set(CPACK_PACKAGE_NAME tardex)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${TARDEX_PACKAGE_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_SECTION comm)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "download door for a BBS with an offline tape archive")
string(CONCAT CPACK_PACKAGE_DESCRIPTION
    "tardex is a door for a bulletin board system. A caller browses the file\n"
    "lists of the board's tape archive and names a file; the door finds it in\n"
    "the tape catalogues, has the sysop's tape utility restore it and sends it\n"
    "by Xmodem, Ymodem or Zmodem, keeping to each area's security level and to\n"
    "the caller's daily allowances and time. The sysop watches the session on\n"
    "the local console and can chat, give or take time, or drop to a shell.\n"
    "\n"
    "The package also holds dropcvt, which turns an RBBS board's DORINFO1.DEF\n"
    "into the CALLINFO.BBS the door reads; tardex-index, which builds the tape\n"
    "catalogues and area lists from the archive's volumes (tar, ISO 9660, zip,\n"
    "7z, lha, rar, cab, cpio, xar, folders, tapes); tardex-tape, the tape\n"
    "utility that restores from them; tardex-web, which serves the door's\n"
    "download links over HTTP to callers whose terminals cannot take a file;\n"
    "and a demo board to copy and run.")
# The shared libraries (libarchive's, the door's libqrencode for the links' codes, and
# tardex-web's libmicrohttpd and nettle) come from
# dpkg-shlibdeps, which names each with the version the build was linked against; the transfers
# themselves need lrzsz's senders. The demo board's set-up packs its volumes with zip and xorriso.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "lrzsz")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "zip, xorriso, xz-utils")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "socat")

# What Debian wants of every package and a plain install does not need: the copyright note and
# a changelog in the documentation folder, manual pages and changelog compressed.
string(TIMESTAMP TARDEX_PACKAGE_DATE "%a, %d %b %Y %H:%M:%S +0000" UTC)
configure_file(${CMAKE_CURRENT_LIST_DIR}/changelog.in ${CMAKE_BINARY_DIR}/package/changelog @ONLY)
configure_file(${CMAKE_CURRENT_LIST_DIR}/copyright ${CMAKE_BINARY_DIR}/package/copyright COPYONLY)
set(TARDEX_PACKAGE_EXTRAS ${CMAKE_BINARY_DIR}/package)
configure_file(${CMAKE_CURRENT_LIST_DIR}/DebianTree.cmake.in ${CMAKE_BINARY_DIR}/package/DebianTree.cmake
               @ONLY)
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_BINARY_DIR}/package/DebianTree.cmake)

include(CPack)
