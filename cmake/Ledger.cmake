# The download ledger: a layer beside catalogue, download and sysop, on top of core, kept in
# SQLite (Debian's libsqlite3-dev). The session flow attaches it.
find_package(SQLite3 REQUIRED)
tardex_layer(tardex_ledger door/ledger tardex_core)
target_link_libraries(tardex_ledger PUBLIC SQLite::SQLite3)
target_link_libraries(tardex_flow PUBLIC tardex_ledger)
