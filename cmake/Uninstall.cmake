# DESTDIR=... cmake -DMANIFEST=build/install_manifest.txt -P cmake/Uninstall.cmake
# Removes exactly the files the last install from that build folder wrote, then the folders of
# the door's own that are left empty. Shared folders such as bin/ or share/man/man1/ stay, empty
# or not. The manifest names the files without DESTDIR: a staged install is taken away again
# with the same DESTDIR.
if(NOT MANIFEST OR NOT EXISTS "${MANIFEST}")
  message(FATAL_ERROR "No install manifest at '${MANIFEST}': nothing was installed from this build folder")
endif()

file(STRINGS "${MANIFEST}" installed)
set(own_folders "")
foreach(name IN LISTS installed)
  set(file "$ENV{DESTDIR}${name}")
  if(IS_SYMLINK "${file}" OR EXISTS "${file}")
    message(STATUS "Removing ${file}")
    file(REMOVE "${file}")
  else()
    message(STATUS "Already gone: ${file}")
  endif()
  get_filename_component(folder "${file}" DIRECTORY)
  while(folder MATCHES "/share/(doc/)?tardex(/|$)")
    list(APPEND own_folders "${folder}")
    get_filename_component(folder "${folder}" DIRECTORY)
  endwhile()
endforeach()

# Deepest first, so a folder is looked at after everything inside it.
list(REMOVE_DUPLICATES own_folders)
list(SORT own_folders ORDER DESCENDING)
foreach(folder IN LISTS own_folders)
  file(GLOB left "${folder}/*" "${folder}/.*")
  if(IS_DIRECTORY "${folder}" AND NOT left)
    file(REMOVE_RECURSE "${folder}")
  endif()
endforeach()
