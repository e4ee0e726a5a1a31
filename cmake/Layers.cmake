# One library per folder. A layer's headers are reachable only through an include root of its own,
# where the folder appears under its source path ("door/core/..."); a library sees the roots of
# the layers it links and no others, so including a header from a layer above fails to compile.
set(TARDEX_LAYER_ROOT ${CMAKE_BINARY_DIR}/layers)

# Makes `folder` (relative to the source tree) reachable as `folder/...` from the include root of
# `name`, and returns that root in `root_var`.
function(tardex_expose name folder root_var)
  set(root ${TARDEX_LAYER_ROOT}/${name})
  get_filename_component(parent ${root}/${folder} DIRECTORY)
  file(MAKE_DIRECTORY ${parent})
  if(NOT EXISTS ${root}/${folder})
    file(CREATE_LINK ${CMAKE_SOURCE_DIR}/${folder} ${root}/${folder} SYMBOLIC)
  endif()
  set(${root_var} ${root} PARENT_SCOPE)
endfunction()

# tardex_layer(NAME FOLDER [LAYERS BELOW...] [EXCLUDE file...] [ROOMS folder...])
# A layer's ROOMS are folders inside it that group its files by what they hold; they are one
# library with the folder, reached as `folder/room/...`.
function(tardex_layer name folder)
  cmake_parse_arguments(PARSE_ARGV 2 LAYER "" "" "EXCLUDE;ROOMS")
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${folder}/*.cpp)
  foreach(room ${LAYER_ROOMS})
    file(GLOB room_sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${folder}/${room}/*.cpp)
    list(APPEND sources ${room_sources})
  endforeach()
  foreach(excluded ${LAYER_EXCLUDE})
    list(REMOVE_ITEM sources ${CMAKE_SOURCE_DIR}/${folder}/${excluded})
  endforeach()
  add_library(${name} STATIC ${sources})
  tardex_expose(${name} ${folder} root)
  target_include_directories(${name} PUBLIC ${root})
  target_link_libraries(${name} PUBLIC ${LAYER_UNPARSED_ARGUMENTS})
endfunction()
