# Run by the install (install(SCRIPT) in Install.cmake) once before it writes a file
# (TARDEX_FOLDER_STEP "before") and once after the last (TARDEX_FOLDER_STEP "after"): it lists the
# folders the install makes, so that `make uninstall` (Uninstall.cmake) takes them away once they
# are empty, and never a folder the machine had before (/usr/local/share/man, say).
# TARDEX_FOLDER_TOPS names the install's deepest destinations, relative to the prefix or absolute;
# TARDEX_FOLDER_RECORD_DIR is the build folder, where the list goes beside the install's manifest,
# named as the manifest is. The list names the folders without DESTDIR, as the manifest names the
# files. An install over an earlier one adds to the list that one left: the folders it made are
# still the install's own.
# The install script runs without the project's policies: this one takes them for itself.
cmake_policy(PUSH)
cmake_policy(VERSION 3.25)

if(CMAKE_INSTALL_COMPONENT)
  set(tardex_record "${TARDEX_FOLDER_RECORD_DIR}/install_folders_${CMAKE_INSTALL_COMPONENT}.txt")
else()
  set(tardex_record "${TARDEX_FOLDER_RECORD_DIR}/install_folders.txt")
endif()

function(tardex_write_record made)
  if(EXISTS "${tardex_record}")
    file(STRINGS "${tardex_record}" earlier)
    list(APPEND made ${earlier})
  endif()
  list(REMOVE_DUPLICATES made)
  list(SORT made)
  list(JOIN made "\n" lines)
  if(made)
    string(APPEND lines "\n")
  endif()
  file(WRITE "${tardex_record}" "${lines}")
endfunction()

if(TARDEX_FOLDER_STEP STREQUAL "before")
  # The folders there now on the way to each destination and below it; the ones missing on the
  # way are the install's from the start, noted at once in case it stops half way.
  set(TARDEX_FOLDERS_THERE "/")
  set(made "")
  foreach(top IN LISTS TARDEX_FOLDER_TOPS)
    if(IS_ABSOLUTE "${top}")
      set(folder "${top}")
    else()
      set(folder "${CMAKE_INSTALL_PREFIX}/${top}")
    endif()
    cmake_path(SET folder NORMALIZE "${folder}")
    string(REGEX REPLACE "(.)/+$" "\\1" folder "${folder}")
    if(IS_DIRECTORY "$ENV{DESTDIR}${folder}")
      file(GLOB_RECURSE below LIST_DIRECTORIES true "$ENV{DESTDIR}${folder}/*")
      foreach(path IN LISTS below)
        if(IS_DIRECTORY "${path}")
          string(LENGTH "$ENV{DESTDIR}" cut)
          string(SUBSTRING "${path}" ${cut} -1 path)
          list(APPEND TARDEX_FOLDERS_THERE "${path}")
        endif()
      endforeach()
    endif()
    while(NOT folder STREQUAL "/")
      if(IS_DIRECTORY "$ENV{DESTDIR}${folder}")
        list(APPEND TARDEX_FOLDERS_THERE "${folder}")
      else()
        list(APPEND made "${folder}")
      endif()
      get_filename_component(folder "${folder}" DIRECTORY)
    endwhile()
  endforeach()
  tardex_write_record("${made}")
elseif(TARDEX_FOLDER_STEP STREQUAL "after")
  # Every folder on the way to a file written that was not there before.
  set(made "")
  foreach(file IN LISTS CMAKE_INSTALL_MANIFEST_FILES)
    get_filename_component(folder "${file}" DIRECTORY)
    while(NOT folder IN_LIST TARDEX_FOLDERS_THERE AND NOT folder IN_LIST made AND NOT folder STREQUAL "/")
      list(APPEND made "${folder}")
      get_filename_component(folder "${folder}" DIRECTORY)
    endwhile()
  endforeach()
  tardex_write_record("${made}")
endif()

cmake_policy(POP)
