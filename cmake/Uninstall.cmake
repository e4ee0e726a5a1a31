# DESTDIR=... cmake -DMANIFEST=build/install_manifest.txt [-DFOLDERS=...] -P cmake/Uninstall.cmake
# Removes exactly the files the last install from that build folder wrote, then the folders that
# install made (InstallFolders.cmake listed them in install_folders.txt beside the manifest, or in
# FOLDERS) and everything below them, once empty. A folder the machine had before the install
# stays, empty or not: /usr/local/share/man, a bin/ with someone else's program. The manifest and
# the list name their paths without DESTDIR: a staged install is taken away again with the same
# DESTDIR.
if(NOT MANIFEST OR NOT EXISTS "${MANIFEST}")
  message(FATAL_ERROR "No install manifest at '${MANIFEST}': nothing was installed from this build folder")
endif()
if(NOT FOLDERS)
  get_filename_component(manifest_folder "${MANIFEST}" DIRECTORY)
  get_filename_component(manifest_name "${MANIFEST}" NAME)
  if(manifest_name MATCHES "^install_manifest(.*)$")
    set(FOLDERS "${manifest_folder}/install_folders${CMAKE_MATCH_1}")
  endif()
endif()

set(made "")
set(have_list FALSE)
if(FOLDERS AND EXISTS "${FOLDERS}")
  file(STRINGS "${FOLDERS}" made)
  set(have_list TRUE)
endif()

# Whether `folder` is one the install made, or lies below one: a folder whose parent was not
# there cannot have been there either. Without a list (an install older than the list) the door's
# own folders are taken for made, as they always were.
function(made_by_install folder answer)
  set(${answer} FALSE PARENT_SCOPE)
  if(NOT have_list)
    if(folder MATCHES "/share/(doc/)?tardex(/|$)")
      set(${answer} TRUE PARENT_SCOPE)
    endif()
    return()
  endif()
  foreach(top IN LISTS made)
    string(FIND "${folder}/" "${top}/" at)
    if(at EQUAL 0)
      set(${answer} TRUE PARENT_SCOPE)
      return()
    endif()
  endforeach()
endfunction()

file(STRINGS "${MANIFEST}" installed)
set(emptied "${made}")
foreach(name IN LISTS installed)
  set(file "$ENV{DESTDIR}${name}")
  if(IS_SYMLINK "${file}" OR EXISTS "${file}")
    message(STATUS "Removing ${file}")
    file(REMOVE "${file}")
  else()
    message(STATUS "Already gone: ${file}")
  endif()
  get_filename_component(folder "${name}" DIRECTORY)
  made_by_install("${folder}" mine)
  while(mine)
    list(APPEND emptied "${folder}")
    get_filename_component(folder "${folder}" DIRECTORY)
    made_by_install("${folder}" mine)
  endwhile()
endforeach()

# Deepest first, so a folder is looked at after everything inside it: a folder's path sorts
# before the paths below it.
list(REMOVE_DUPLICATES emptied)
list(SORT emptied ORDER DESCENDING)
foreach(name IN LISTS emptied)
  set(folder "$ENV{DESTDIR}${name}")
  file(GLOB left "${folder}/*" "${folder}/.*")
  if(IS_DIRECTORY "${folder}" AND NOT IS_SYMLINK "${folder}" AND NOT left)
    message(STATUS "Removing ${folder}/")
    file(REMOVE_RECURSE "${folder}")  # empty: nothing below it goes
  endif()
endforeach()
# The next install starts its own list: a folder this one made and left, holding someone's
# files now, is no longer the install's to take away.
if(have_list)
  file(REMOVE "${FOLDERS}")
endif()
