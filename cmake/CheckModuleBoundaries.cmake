# Fails when a source of a program's folder includes a module's form header
# (TFrm*.h) from outside that module's folder: modules reach each other
# through the program's context, its events and the interfaces the forms
# implement. Fails too when a source plugs a command by a text instead of
# its typed id (CommandIds.h), which the compiler checks, and when a source
# other than the program's main.cpp and its application object includes
# APP_HEADER: modules see the application only as their context. Folders named in
# SHARED_DIRS hold a kit that every module may include (Velmora9's chart
# dialogs); tests and benchmarks drive whole programs and may include any
# form. Both programs are checked by this one script.
#   cmake -DSOURCE_DIR=<tree> -DPROGRAM_DIR=<analysis|editor> -DAPP_HEADER=<name.h>
#         [-DSHARED_DIRS=a|b] -P CheckModuleBoundaries.cmake
cmake_minimum_required(VERSION 3.20)
if(NOT SOURCE_DIR OR NOT PROGRAM_DIR OR NOT APP_HEADER)
  message(FATAL_ERROR "SOURCE_DIR, PROGRAM_DIR and APP_HEADER must be set")
endif()
string(REGEX REPLACE "\\.h$" ".cpp" app_source "${APP_HEADER}")
string(REPLACE "|" ";" shared_dirs "${SHARED_DIRS}")

file(GLOB_RECURSE forms RELATIVE "${SOURCE_DIR}" "${SOURCE_DIR}/${PROGRAM_DIR}/*/TFrm*.h")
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
  "${SOURCE_DIR}/${PROGRAM_DIR}/*.cpp" "${SOURCE_DIR}/${PROGRAM_DIR}/*.h")
set(violations "")
foreach(src IN LISTS sources)
  if(src MATCHES "/tests/" OR src MATCHES "/testing/")
    continue()
  endif()
  get_filename_component(src_dir "${src}" DIRECTORY)
  get_filename_component(src_name "${src}" NAME)
  if(NOT src_name STREQUAL "main.cpp" AND NOT src_name STREQUAL app_source)
    file(STRINGS "${SOURCE_DIR}/${src}" app_includes REGEX "^#include \"([^\"]*/)?${APP_HEADER}\"")
    if(app_includes)
      list(APPEND violations "${src}: includes ${APP_HEADER}")
    endif()
  endif()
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
  message(FATAL_ERROR "Module boundaries broken in ${PROGRAM_DIR}:\n  ${text}")
endif()
list(LENGTH forms n)
message(STATUS "Module boundaries kept in ${PROGRAM_DIR} (${n} form headers)")
