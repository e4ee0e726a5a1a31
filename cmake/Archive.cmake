# The archive's own programs: tardex-index builds the catalogues and area lists from the volumes,
# tardex-tape restores from them as the door's TAPE. Both read volumes with libarchive
# (Debian's libarchive-dev) and stand on formats/ and platform/ only.
find_package(PkgConfig REQUIRED)
pkg_check_modules(LIBARCHIVE REQUIRED IMPORTED_TARGET libarchive)
tardex_layer(tardex_archive archive tardex_formats tardex_platform EXCLUDE index_main.cpp tape_main.cpp)
target_link_libraries(tardex_archive PUBLIC PkgConfig::LIBARCHIVE)

add_executable(tardex-index archive/index_main.cpp)
target_link_libraries(tardex-index PRIVATE tardex_archive)
add_executable(tardex-tape archive/tape_main.cpp)
target_link_libraries(tardex-tape PRIVATE tardex_archive)
