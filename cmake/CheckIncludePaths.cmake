# Fails when a source includes one of the tree's headers by a name that is
# not its path from the root ("TForm1.h" instead of "analysis/main/TForm1.h"):
# three programs hold a TForm1.h, so only the full path says which one.
# The tree's own headers are included in quotes: the layer and module checks
# read quoted includes, and <...> would pass them by.
#   cmake -DSOURCE_DIR=<tree> -P CheckIncludePaths.cmake
cmake_minimum_required(VERSION 3.20)
if(NOT SOURCE_DIR)
  message(FATAL_ERROR "SOURCE_DIR is not set")
endif()

set(roots acquisition analysis bench core editor fuzz platform)
set(sources "")
foreach(r IN LISTS roots)
  file(GLOB_RECURSE found RELATIVE "${SOURCE_DIR}"
    "${SOURCE_DIR}/${r}/*.cpp" "${SOURCE_DIR}/${r}/*.h" "${SOURCE_DIR}/${r}/*.in")
  list(APPEND sources ${found})
endforeach()

set(violations "")
foreach(src IN LISTS sources)
  get_filename_component(src_dir "${src}" DIRECTORY)
  file(STRINGS "${SOURCE_DIR}/${src}" includes REGEX "^[ \t]*#[ \t]*include[ \t]+\"[^\"]+\"")
  file(STRINGS "${SOURCE_DIR}/${src}" angled REGEX "^[ \t]*#[ \t]*include[ \t]+<[^>]+>")
  foreach(line IN LISTS angled)
    string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]+<([^>]+)>.*" "\\1" name "${line}")
    if(EXISTS "${SOURCE_DIR}/${name}" AND NOT IS_DIRECTORY "${SOURCE_DIR}/${name}")
      list(APPEND violations "${src}: <${name}> is the tree's own header: \"${name}\"")
    endif()
  endforeach()
  foreach(line IN LISTS includes)
    string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]+\"([^\"]+)\".*" "\\1" name "${line}")
    if(EXISTS "${SOURCE_DIR}/${name}" AND NOT IS_DIRECTORY "${SOURCE_DIR}/${name}")
      continue()
    endif()
    if(EXISTS "${SOURCE_DIR}/${src_dir}/${name}")
      file(RELATIVE_PATH full "${SOURCE_DIR}" "${SOURCE_DIR}/${src_dir}/${name}")
      list(APPEND violations "${src}: \"${name}\" is \"${full}\"")
    endif()
  endforeach()
endforeach()

if(violations)
  list(JOIN violations "\n  " text)
  message(FATAL_ERROR "Headers included by a name other than their path from the root:\n  ${text}")
endif()
list(LENGTH sources n)
message(STATUS "Every include names its header from the root (${n} files)")
