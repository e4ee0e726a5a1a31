# The version lives in one place, the project() line; both programs' --version and the package
# take it from the header made here.
configure_file(${CMAKE_CURRENT_LIST_DIR}/tardex_version.hpp.in
               ${CMAKE_BINARY_DIR}/generated/tardex_version.hpp @ONLY)
include_directories(${CMAKE_BINARY_DIR}/generated)
