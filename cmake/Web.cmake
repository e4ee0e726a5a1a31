# tardex-web, the server of the links the door hands its callers, on Debian's libmicrohttpd.
# Two layers: web/links (the link table in tardex.db, which the door's side links too, and the
# token's SHA-256 from nettle, the library libmicrohttpd's TLS already brings) and web/ above
# it (the requests, the pages, the server). Both stand on formats/ and platform/ only.
find_package(PkgConfig REQUIRED)
find_package(SQLite3 REQUIRED)
pkg_check_modules(MICROHTTPD REQUIRED IMPORTED_TARGET libmicrohttpd)
pkg_check_modules(NETTLE REQUIRED IMPORTED_TARGET nettle)
tardex_layer(tardex_links web/links tardex_formats tardex_platform)
target_link_libraries(tardex_links PUBLIC SQLite::SQLite3 PkgConfig::NETTLE)
tardex_layer(tardex_web web tardex_links tardex_formats tardex_platform EXCLUDE web_main.cpp)
target_link_libraries(tardex_web PUBLIC PkgConfig::MICROHTTPD)

add_executable(tardex-web web/web_main.cpp)
target_link_libraries(tardex-web PRIVATE tardex_web)
