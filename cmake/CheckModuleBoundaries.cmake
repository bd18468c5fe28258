# Fails when a Velmora9 source outside a module's folder includes that
# module's form header (TFrm*.h): modules reach each other through the
# program's context, its events and the interfaces the forms implement.
# Fails too when a source plugs a command by a text instead of its typed id
# (CommandIds.h), which the compiler checks.
# The chart dialogs (analysis/main/dialogs) are a shared kit of the main
# window and the analysis windows; tests and benchmarks drive whole
# programs and may include any form.
#   cmake -DSOURCE_DIR=<tree> -P CheckModuleBoundaries.cmake
cmake_minimum_required(VERSION 3.20)
if(NOT SOURCE_DIR)
  message(FATAL_ERROR "SOURCE_DIR is not set")
endif()

file(GLOB_RECURSE forms RELATIVE "${SOURCE_DIR}" "${SOURCE_DIR}/analysis/*/TFrm*.h")
set(shared_dirs "analysis/main/dialogs")
set(owner_names "")
foreach(form IN LISTS forms)
  get_filename_component(dir "${form}" DIRECTORY)
  if(dir IN_LIST shared_dirs)
    continue()
  endif()
  get_filename_component(name "${form}" NAME)
  list(APPEND owner_names "${name}")
  set("owner_of_${name}" "${dir}")
endforeach()

file(GLOB_RECURSE sources RELATIVE "${SOURCE_DIR}"
  "${SOURCE_DIR}/analysis/*.cpp" "${SOURCE_DIR}/analysis/*.h")
set(violations "")
foreach(src IN LISTS sources)
  if(src MATCHES "/tests/" OR src MATCHES "/testing/")
    continue()
  endif()
  get_filename_component(src_dir "${src}" DIRECTORY)
  file(STRINGS "${SOURCE_DIR}/${src}" plugs REGEX "Plug\\(\"")
  foreach(line IN LISTS plugs)
    string(STRIP "${line}" line)
    list(APPEND violations "${src}: plugs by text: ${line}")
  endforeach()
  file(STRINGS "${SOURCE_DIR}/${src}" includes REGEX "^#include \"[^\"]*TFrm[A-Za-z0-9_]*\\.h\"")
  foreach(line IN LISTS includes)
    string(REGEX REPLACE "^#include \"(.*/)?([^/\"]+)\".*" "\\2" name "${line}")
    if(NOT name IN_LIST owner_names)
      continue()
    endif()
    if(NOT src_dir STREQUAL "${owner_of_${name}}")
      list(APPEND violations "${src}: ${name} belongs to ${owner_of_${name}}")
    endif()
  endforeach()
endforeach()

if(violations)
  list(JOIN violations "\n  " text)
  message(FATAL_ERROR "Form headers included outside their module:\n  ${text}")
endif()
list(LENGTH forms n)
message(STATUS "Module boundaries kept (${n} form headers)")
