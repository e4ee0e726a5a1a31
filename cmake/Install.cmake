# Where the door goes on a sysop's machine, laid out as Debian lays out a program:
#   bin/tardex, bin/dropcvt                      the door and its converter
#   bin/tardex-index, bin/tardex-tape            the archive's builder and tape utility
#   bin/tardex-web                               the server of the door's download links
#   share/man/man1/                              their manual pages
#   share/doc/tardex/README.md, docs/            the sysop's guide
#   share/tardex/demo/                           the demo board, ready to be copied and run
# Only these are installed: test programs and benchmarks have no install rules.
include(GNUInstallDirs)

# Every rule belongs to one component. A plain install (`make install`) takes all of them and
# leaves its list in install_manifest.txt, which `make uninstall` reads; the package's staging
# install names the component, so its own list goes to install_manifest_tardex.txt instead.
set(CMAKE_INSTALL_DEFAULT_COMPONENT_NAME tardex)

set(TARDEX_DEMO_DESTINATION ${CMAKE_INSTALL_DATADIR}/tardex/demo)
# Before the first file and after the last: which folders the install made, for `make uninstall`
# to take away (InstallFolders.cmake).
install(CODE "set(TARDEX_FOLDER_TOPS \"${CMAKE_INSTALL_BINDIR};${CMAKE_INSTALL_MANDIR}/man1;\
${CMAKE_INSTALL_DOCDIR}/docs;${TARDEX_DEMO_DESTINATION}\")
set(TARDEX_FOLDER_RECORD_DIR \"${CMAKE_BINARY_DIR}\")
set(TARDEX_FOLDER_STEP before)")
install(SCRIPT ${CMAKE_CURRENT_LIST_DIR}/InstallFolders.cmake)

install(TARGETS tardex dropcvt tardex-index tardex-tape tardex-web RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

install(FILES ${CMAKE_SOURCE_DIR}/man/tardex.1 ${CMAKE_SOURCE_DIR}/man/dropcvt.1
              ${CMAKE_SOURCE_DIR}/man/tardex-index.1 ${CMAKE_SOURCE_DIR}/man/tardex-tape.1
              ${CMAKE_SOURCE_DIR}/man/tardex-web.1
        DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

install(FILES ${CMAKE_SOURCE_DIR}/README.md DESTINATION ${CMAKE_INSTALL_DOCDIR})
# The README links to docs/...: the folder keeps its name so the links still lead somewhere.
install(DIRECTORY ${CMAKE_SOURCE_DIR}/docs/ DESTINATION ${CMAKE_INSTALL_DOCDIR}/docs)

# The demo board as it is in the source tree, its batch files and tape utility still executable,
# without what a run of the demo in the source tree may have left there (volumes, downloads).
install(DIRECTORY ${CMAKE_SOURCE_DIR}/demo/ DESTINATION ${TARDEX_DEMO_DESTINATION}
        USE_SOURCE_PERMISSIONS
        PATTERN volumes EXCLUDE
        PATTERN downloads EXCLUDE
        PATTERN restored EXCLUDE
        PATTERN __pycache__ EXCLUDE
        PATTERN "*.pyc" EXCLUDE
        PATTERN make-userfile.py EXCLUDE)
# The demo's user file is already made; the script that remakes it is kept as a text to read or
# to run with python3, so the package needs no Python to run the board.
install(FILES ${CMAKE_SOURCE_DIR}/demo/rbbs/make-userfile.py DESTINATION ${TARDEX_DEMO_DESTINATION}/rbbs)
# Installed next to the board it copies: run from there, its "../demo" is the folder it is in.
install(PROGRAMS ${CMAKE_SOURCE_DIR}/scripts/setup-board.sh DESTINATION ${TARDEX_DEMO_DESTINATION})

install(CODE "set(TARDEX_FOLDER_STEP after)")
install(SCRIPT ${CMAKE_CURRENT_LIST_DIR}/InstallFolders.cmake)

include(${CMAKE_CURRENT_LIST_DIR}/Package.cmake)
