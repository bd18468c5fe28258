# Fails when a source of a program's folder includes a module's form header
# (TFrm*.h) from outside that module's folder: modules reach each other
# through the program's context, its events and the interfaces the forms
# implement. Fails too when a source plugs a command by a text instead of
# its typed id (CommandIds.h), which the compiler checks, and when a source
# other than the program's main.cpp and its application object includes
# APP_HEADER: modules see the application only as their context, and when a
# source sets a public function field (std::function) declared in another
# module's header: a module provides a service in ModuleContext::Objects or
# follows the program's events instead. Folders named in
# SHARED_DIRS hold a kit that every module may include (Velmora9's chart
# dialogs); tests and benchmarks drive whole programs and may include any
# form. SERVICE_OWNERS names, for each folder of the program's services
# (plain engines outside the module folders), the module that plugs the
# service's inputs ("services/X=methods/X"): there its function fields count
# as the module's own. With MAIN_WINDOW_HEADER, fails too when a source
# other than the main window's own code (MAIN_WINDOW_DIR with its
# subfolders, but the module folders of the program's module list)
# includes that header: modules reach the main window through their
# context (Velmora9: the shown series through its service).
# MAIN_WINDOW_STATE names the main window's own state classes (a|b): a
# source outside its folder (with its subfolders) that names one is refused
# too, so no module outside it reads the channel list behind the service's
# back. With MODULE_COMMAND_IDS, fails too when a source
# includes a command id header (CommandIds.h, <Name>CommandIds.h) of another
# folder, or declares a command id outside such a header, or makes one
# there from a text (core::CommandId{"SpectrumCmd"}, which compiles and
# plugs over whichever module declares that text): the main window's
# header holds its own commands, each module's its own, so touching one
# rebuilds its folder only. With LAYERS (folders below the program's
# folder, from the ground up, the modules' last), fails too when a source
# includes a header of a layer above its own: a folder belongs to the
# longest layer folder it lies in, a module's folder of the program's module
# list to the modules' layer wherever it lies; the application object and
# main.cpp, which plug the modules, and tests are not held to it. With
# WINDOW_OBJECTS (names, a|b) and MAIN_WINDOW_DIR, fails too when a source
# other than the main window's own (its folder but the module folders of
# the program's module list, SHARED_DIRS, main.cpp and the application
# object) names one of them: the main window's objects in the context
# (Velmora9: Form1, FrmSDFdata, MainWindowOf) are the main window's, a
# module asks its context for what it needs.
# Both programs are checked by this one script.
#   cmake -DSOURCE_DIR=<tree> -DPROGRAM_DIR=<analysis|editor> -DAPP_HEADER=<name.h>
#         [-DSHARED_DIRS=a|b] [-DSERVICE_OWNERS=s=m|...]
#         [-DMAIN_WINDOW_HEADER=<name.h> -DMAIN_WINDOW_DIR=<dir> [-DMAIN_WINDOW_STATE=a|b]]
#         [-DMODULE_COMMAND_IDS=ON] [-DLAYERS=a|b|...] [-DWINDOW_OBJECTS=a|b]
#         -P CheckModuleBoundaries.cmake
cmake_minimum_required(VERSION 3.20)
if(NOT SOURCE_DIR OR NOT PROGRAM_DIR OR NOT APP_HEADER)
  message(FATAL_ERROR "SOURCE_DIR, PROGRAM_DIR and APP_HEADER must be set")
endif()
string(REGEX REPLACE "\\.h$" ".cpp" app_source "${APP_HEADER}")
string(REPLACE "|" ";" shared_dirs "${SHARED_DIRS}")
string(REPLACE "|" ";" service_owners "${SERVICE_OWNERS}")
string(REPLACE "|" ";" main_window_state "${MAIN_WINDOW_STATE}")
string(REPLACE "|" ";" layers "${LAYERS}")
string(REPLACE "|" ";" window_objects "${WINDOW_OBJECTS}")
if(window_objects AND NOT MAIN_WINDOW_DIR)
  message(FATAL_ERROR "WINDOW_OBJECTS needs MAIN_WINDOW_DIR")
endif()

# The layer of a path below the program's folder: its index in LAYERS, -1
# outside every layer.
set(module_dirs "")
if(layers OR window_objects OR MAIN_WINDOW_HEADER)
  file(STRINGS "${SOURCE_DIR}/${PROGRAM_DIR}/CMakeLists.txt" module_entries REGEX "^[ ]*\"[^\"|$-][^\"|]*\\|")
  foreach(entry IN LISTS module_entries)
    string(REGEX REPLACE "^[ ]*\"([^\"|]*)\\|.*$" "\\1" dir "${entry}")
    list(APPEND module_dirs "${PROGRAM_DIR}/${dir}")
  endforeach()
endif()
if(layers)
  list(LENGTH layers layer_count)
  math(EXPR modules_layer "${layer_count} - 1")
endif()
function(layer_of path out)
  foreach(dir IN LISTS module_dirs)
    if(path MATCHES "^${dir}/")
      set(${out} ${modules_layer} PARENT_SCOPE)
      return()
    endif()
  endforeach()
  set(found -1)
  set(found_length 0)
  set(i 0)
  foreach(layer IN LISTS layers)
    string(LENGTH "${layer}" n)
    if(path MATCHES "^${PROGRAM_DIR}/${layer}/" AND n GREATER found_length)
      set(found ${i})
      set(found_length ${n})
    endif()
    math(EXPR i "${i} + 1")
  endforeach()
  set(${out} ${found} PARENT_SCOPE)
endfunction()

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

# Adds "<src>: <before><name><after>" to the violations for each name
# (the rest of the arguments) that src names as a whole word.
function(refuse_names src before after)
  foreach(name IN LISTS ARGN)
    file(STRINGS "${SOURCE_DIR}/${src}" uses REGEX "(^|[^A-Za-z0-9_])${name}([^A-Za-z0-9_]|$)")
    if(uses)
      list(APPEND violations "${src}: ${before}${name}${after}")
    endif()
  endforeach()
  set(violations "${violations}" PARENT_SCOPE)
endfunction()

# Adds to the list <out> "<src>: makes a command id from a text" for each
# line of src that constructs a core::CommandId (braces or parentheses right
# after the type's name): ids are made only where they are declared.
function(refuse_made_ids src out)
  file(STRINGS "${SOURCE_DIR}/${src}" made REGEX "(^|[^A-Za-z0-9_])CommandId[ ]*[{(]")
  set(found "${${out}}")
  foreach(line IN LISTS made)
    string(REGEX MATCH "CommandId[ ]*[{(][^})]*[})]?" what "${line}")
    list(APPEND found "${src}: makes a command id from a text: ${what}")
  endforeach()
  set(${out} "${found}" PARENT_SCOPE)
endfunction()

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
  if(MAIN_WINDOW_HEADER)
    set(in_module_dir FALSE)
    foreach(dir IN LISTS module_dirs)
      if(src MATCHES "^${dir}/")
        set(in_module_dir TRUE)
      endif()
    endforeach()
    if(in_module_dir OR NOT src MATCHES "^${MAIN_WINDOW_DIR}/")
      file(STRINGS "${SOURCE_DIR}/${src}" window_includes REGEX "^#include \"([^\"]*/)?${MAIN_WINDOW_HEADER}\"")
      if(window_includes)
        list(APPEND violations "${src}: includes ${MAIN_WINDOW_HEADER} outside the main window's own code")
      endif()
    endif()
    if(NOT src MATCHES "^${MAIN_WINDOW_DIR}/")
      refuse_names("${src}" "names " " from outside ${MAIN_WINDOW_DIR}" ${main_window_state})
    endif()
  endif()
  if(MODULE_COMMAND_IDS)
    # A command id header belongs to the folder it lies in: the main window's
    # (CommandIds.h) or a module's (<Name>CommandIds.h).
    file(STRINGS "${SOURCE_DIR}/${src}" id_includes REGEX "^#include \"[^\"]*CommandIds\\.h\"")
    foreach(line IN LISTS id_includes)
      string(REGEX REPLACE "^#include \"([^\"]*)\".*" "\\1" header "${line}")
      get_filename_component(header_dir "${header}" DIRECTORY)
      if(header_dir MATCHES "^${PROGRAM_DIR}(/|$)" AND NOT header_dir STREQUAL src_dir)
        get_filename_component(header_name "${header}" NAME)
        list(APPEND violations "${src}: includes ${header_name} of ${header_dir}")
      endif()
    endforeach()
    if(NOT src_name MATCHES "CommandIds\\.h$")
      file(STRINGS "${SOURCE_DIR}/${src}" id_defs REGEX "CommandId [A-Za-z_][A-Za-z0-9_]*[ ]*[{=]")
      if(id_defs)
        list(APPEND violations "${src}: declares a command id outside a CommandIds.h")
      endif()
      refuse_made_ids("${src}" violations)
    endif()
  endif()
  if(layers AND NOT src_name STREQUAL "main.cpp" AND NOT src_name STREQUAL app_source)
    layer_of("${src}" src_layer)
    file(STRINGS "${SOURCE_DIR}/${src}" program_includes REGEX "^#include \"${PROGRAM_DIR}/")
    foreach(line IN LISTS program_includes)
      string(REGEX REPLACE "^#include \"([^\"]*)\".*" "\\1" header "${line}")
      layer_of("${header}" header_layer)
      if(src_layer GREATER_EQUAL 0 AND header_layer GREATER src_layer)
        list(GET layers ${src_layer} below)
        list(GET layers ${header_layer} above)
        list(APPEND violations "${src}: includes ${header} (${above}), a layer above its own (${below})")
      endif()
    endforeach()
  endif()
  if(window_objects AND NOT src_name STREQUAL "main.cpp" AND NOT src_name STREQUAL app_source
     AND NOT src_dir IN_LIST shared_dirs)
    set(own_window_code FALSE)
    if(src MATCHES "^${MAIN_WINDOW_DIR}/")
      set(own_window_code TRUE)
      foreach(dir IN LISTS module_dirs)
        if(src MATCHES "^${dir}/")
          set(own_window_code FALSE)
        endif()
      endforeach()
    endif()
    if(NOT own_window_code)
      refuse_names("${src}" "names the main window's " "" ${window_objects})
    endif()
  endif()
  file(STRINGS "${SOURCE_DIR}/${src}" plugs REGEX "Plug\\(\"")
  foreach(line IN LISTS plugs)
    string(STRIP "${line}" line)
    list(APPEND violations "${src}: plugs by text: ${line}")
  endforeach()
  # A command's items are reached by its typed id (or the main window's
  # role of it), not by a text: tests alone find items by name.
  file(STRINGS "${SOURCE_DIR}/${src}" named REGEX
    "(^|[^A-Za-z0-9_])(ToolButton|Command|PopupItem|Action|EnableCommand|EnableToolButton|EnablePopupItem)\\(\"")
  foreach(line IN LISTS named)
    string(STRIP "${line}" line)
    list(APPEND violations "${src}: names a command by text: ${line}")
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

# ---- function fields set across modules
# A module is a folder under the program's folder. The main window's folder also holds
# the Register of modules listed with "-" whose windows are shared forms (the
# table importer): their header and source are a module of their own.
# An assignment `.Name =` or `->Name =` counts only where the source sees a
# header declaring Name as a function field (through its includes under
# the program's folder), so a plain field of that name elsewhere is no match. Names
# ending in "_" are private.
# Sources allowed to set another module's function field: "path:Name".
# Quillon5's drop routes are a registry of its context, filled by the
# importers as they plug their commands; a whole-series job and the table
# importer's file chooser are the caller's own parameters.
set(allowed_function_sets
  "editor/importers/Alec/AlecCommands.cpp:IdentifyJFEInstrument"
  "editor/importers/WaveHunter/WaveHunterCommands.cpp:WaveHunterLoadHeader"
  "editor/main/EditSDF/EditSDFCommands.cpp:EditFile"
  "editor/main/ServiceData/ServiceDataCommands.cpp:Convert"
  "editor/main/ServiceData/ServiceDataCommands.cpp:SourceLacked"
  "editor/main/TableCommands.cpp:ChooseFiles")

file(STRINGS "${SOURCE_DIR}/${PROGRAM_DIR}/CMakeLists.txt" guest_entries REGEX "^[ ]*\"-\\|")
file(GLOB_RECURSE all_files RELATIVE "${SOURCE_DIR}"
  "${SOURCE_DIR}/${PROGRAM_DIR}/*.cpp" "${SOURCE_DIR}/${PROGRAM_DIR}/*.h")
list(FILTER all_files EXCLUDE REGEX "/(tests|testing)/")
set(headers "${all_files}")
list(FILTER headers INCLUDE REGEX "\\.h$")
set(guest_stems "")
foreach(entry IN LISTS guest_entries)
  string(REGEX REPLACE "^[ ]*\"-\\|[^|]*\\|([^|]*)\\.h\\|.*$" "\\1" stem "${entry}")
  # The header as named from the program's folder: main/<stem>.h.
  if(stem MATCHES "^main/[^/]+$" AND EXISTS "${SOURCE_DIR}/${PROGRAM_DIR}/${stem}.h")
    string(REGEX REPLACE "^main/" "" stem "${stem}")
    list(APPEND guest_stems "${stem}")
  endif()
endforeach()
function(module_of path out)
  get_filename_component(dir "${path}" DIRECTORY)
  get_filename_component(stem "${path}" NAME_WE)
  foreach(pair IN LISTS service_owners)
    string(REPLACE "=" ";" pair "${pair}")
    list(GET pair 0 service)
    list(GET pair 1 owner)
    if(dir STREQUAL "${PROGRAM_DIR}/${service}")
      set(${out} "${PROGRAM_DIR}/${owner}" PARENT_SCOPE)
      return()
    endif()
  endforeach()
  if(dir STREQUAL "${PROGRAM_DIR}/main" AND stem IN_LIST guest_stems)
    set(${out} "${dir}/${stem}" PARENT_SCOPE)
  else()
    set(${out} "${dir}" PARENT_SCOPE)
  endif()
endfunction()

# Includes of every file, and the headers behind each include name.
foreach(f IN LISTS all_files)
  string(MAKE_C_IDENTIFIER "${f}" id)
  file(STRINGS "${SOURCE_DIR}/${f}" lines REGEX "^#include \"")
  set(names "")
  foreach(line IN LISTS lines)
    string(REGEX REPLACE "^#include \"(.*/)?([^/\"]+)\".*" "\\2" name "${line}")
    list(APPEND names "${name}")
  endforeach()
  set("inc_${id}" "${names}")
endforeach()
foreach(h IN LISTS headers)
  get_filename_component(name "${h}" NAME)
  string(MAKE_C_IDENTIFIER "${name}" nid)
  list(APPEND "hdr_${nid}" "${h}")
endforeach()

# Function fields declared in each header: `std::function<...> A, B;` and the
# same through an alias (`using Fn = std::function<...>`).
set(aliases "")
foreach(h IN LISTS headers)
  file(STRINGS "${SOURCE_DIR}/${h}" lines REGEX "using [A-Za-z_][A-Za-z0-9_]* = std::function<")
  foreach(line IN LISTS lines)
    string(REGEX REPLACE "^.*using ([A-Za-z_][A-Za-z0-9_]*) = std::function<.*$" "\\1" alias "${line}")
    list(APPEND aliases "${alias}")
  endforeach()
endforeach()
set(declared_names "")
set(names_re "[A-Za-z_][A-Za-z0-9_]*([ ]*,[ ]*[A-Za-z_][A-Za-z0-9_]*)*[ ]*[\n={]")
foreach(h IN LISTS headers)
  file(READ "${SOURCE_DIR}/${h}" text)
  # One line per statement; brackets would group list items.
  string(REGEX REPLACE "//[^\n]*" "" text "${text}")
  string(REPLACE "\n" " " text "${text}")
  string(REPLACE ";" "\n" text "${text}")
  string(REPLACE "[" "(" text "${text}")
  string(REPLACE "]" ")" text "${text}")
  string(REGEX MATCHALL "std::function<[^\n{}]*>[ ]*${names_re}" decls "${text}")
  set(found "")
  foreach(d IN LISTS decls)
    string(REGEX REPLACE "^.*>[ ]*" "" d "${d}")
    list(APPEND found "${d}")
  endforeach()
  foreach(alias IN LISTS aliases)
    string(REGEX MATCHALL "(^|[^A-Za-z0-9_:])([A-Za-z_][A-Za-z0-9_]*::)*${alias}[ ]+${names_re}" decls "${text}")
    foreach(d IN LISTS decls)
      string(REGEX REPLACE "^.*${alias}[ ]+" "" d "${d}")
      list(APPEND found "${d}")
    endforeach()
  endforeach()
  foreach(d IN LISTS found)
    string(REGEX REPLACE "[ ]*[\n={]$" "" d "${d}")
    string(REPLACE "," ";" d "${d}")
    foreach(name IN LISTS d)
      string(STRIP "${name}" name)
      if(name MATCHES "_$")
        continue()
      endif()
      if(NOT DEFINED "decl_${name}")
        list(APPEND declared_names "${name}")
        set("decl_${name}" "")
      endif()
      list(APPEND "decl_${name}" "${h}")
    endforeach()
  endforeach()
endforeach()

set(function_sets "")
foreach(src IN LISTS all_files)
  file(READ "${SOURCE_DIR}/${src}" text)
  string(REGEX REPLACE "//[^\n]*" "" text "${text}")
  string(REPLACE ";" " " text "${text}")
  string(REPLACE "[" "(" text "${text}")
  string(REPLACE "]" ")" text "${text}")
  string(REGEX MATCHALL "(\\.|->)[ ]*[A-Za-z_][A-Za-z0-9_]*[ ]*=[^=]" sets "${text}")
  set(assigned "")
  foreach(s IN LISTS sets)
    string(REGEX REPLACE "^(\\.|->)[ ]*([A-Za-z_][A-Za-z0-9_]*).*$" "\\2" name "${s}")
    if(DEFINED "decl_${name}")
      list(APPEND assigned "${name}")
    endif()
  endforeach()
  if(NOT assigned)
    continue()
  endif()
  list(REMOVE_DUPLICATES assigned)
  # The include names the source sees, through the headers of the program.
  string(MAKE_C_IDENTIFIER "${src}" id)
  set(seen "")
  set(queue ${inc_${id}})
  while(queue)
    list(POP_FRONT queue name)
    if(name IN_LIST seen)
      continue()
    endif()
    list(APPEND seen "${name}")
    string(MAKE_C_IDENTIFIER "${name}" nid)
    foreach(h IN LISTS "hdr_${nid}")
      string(MAKE_C_IDENTIFIER "${h}" hid)
      list(APPEND queue ${inc_${hid}})
    endforeach()
  endwhile()
  module_of("${src}" src_module)
  foreach(name IN LISTS assigned)
    set(visible "")
    set(own FALSE)
    foreach(h IN LISTS "decl_${name}")
      get_filename_component(hname "${h}" NAME)
      if(NOT hname IN_LIST seen AND NOT h STREQUAL src)
        continue()
      endif()
      list(APPEND visible "${h}")
      module_of("${h}" h_module)
      if(h_module STREQUAL src_module)
        set(own TRUE)
      endif()
    endforeach()
    if(visible AND NOT own AND NOT "${src}:${name}" IN_LIST allowed_function_sets)
      list(JOIN visible ", " where)
      list(APPEND function_sets "${src} sets ${name} of ${where}")
    endif()
  endforeach()
endforeach()

# ---- command ids declared with their module
# With -DCOMMAND_IDS=<header>|<source>|... (from the program's folder: the
# main window's header of its own command ids, then the sources that may
# include it), a module's commands are declared in its own folder: fails
# when another source includes the main window's ids, when a source outside
# a module's folder (in the main window's folder, which holds several
# modules: other than its <Name>Commands.cpp) or any header includes a
# module's <Name>CommandIds.h, when one id is declared by two of those
# headers, and when a source declares an id outside them or makes one from
# a text (core::CommandId{"HelpSites"} plugs over the owner's handler,
# whatever folder it lies in). Touching a
# module's ids then rebuilds that module alone.
set(id_violations "")
if(COMMAND_IDS)
  string(REPLACE "|" ";" command_ids "${COMMAND_IDS}")
  list(POP_FRONT command_ids main_ids)
  set(main_ids "${PROGRAM_DIR}/${main_ids}")
  get_filename_component(main_dir "${main_ids}" DIRECTORY)
  set(main_ids_users "")
  foreach(user IN LISTS command_ids)
    list(APPEND main_ids_users "${PROGRAM_DIR}/${user}")
  endforeach()
  # Each id once: one declared by a module and by the main window (or by
  # two modules) is plugged by one of them only.
  set(id_headers "${headers}")
  list(FILTER id_headers INCLUDE REGEX "CommandIds\\.h$")
  set(declared_ids "")
  foreach(h IN LISTS id_headers)
    file(STRINGS "${SOURCE_DIR}/${h}" lines REGEX "CommandId [A-Za-z_][A-Za-z0-9_]*[ ]*{")
    foreach(line IN LISTS lines)
      string(REGEX REPLACE "^.*CommandId ([A-Za-z_][A-Za-z0-9_]*).*$" "\\1" name "${line}")
      if(DEFINED "id_in_${name}")
        list(APPEND id_violations "${name} declared in ${id_in_${name}} and in ${h}")
      else()
        set("id_in_${name}" "${h}")
        list(APPEND declared_ids "${name}")
      endif()
    endforeach()
  endforeach()
  foreach(src IN LISTS all_files)
    get_filename_component(src_dir "${src}" DIRECTORY)
    get_filename_component(src_stem "${src}" NAME_WE)
    if(NOT src_stem MATCHES "CommandIds$")
      file(STRINGS "${SOURCE_DIR}/${src}" lines REGEX "CommandId [A-Za-z_][A-Za-z0-9_]*[ ]*[{=]")
      if(lines)
        list(APPEND id_violations "${src}: declares a command id outside a <Name>CommandIds.h")
      endif()
      refuse_made_ids("${src}" id_violations)
    endif()
    file(STRINGS "${SOURCE_DIR}/${src}" lines REGEX "^#include \"[^\"]*CommandIds\\.h\"")
    foreach(line IN LISTS lines)
      string(REGEX REPLACE "^#include \"([^\"]*)\".*$" "\\1" h "${line}")
      get_filename_component(h_dir "${h}" DIRECTORY)
      get_filename_component(h_stem "${h}" NAME_WE)
      string(REGEX REPLACE "CommandIds$" "Commands" h_commands "${h_stem}")
      if(src MATCHES "\\.h$")
        list(APPEND id_violations "${src}: a header includes ${h}")
      elseif(h STREQUAL main_ids)
        if(NOT src IN_LIST main_ids_users)
          list(APPEND id_violations "${src}: includes the main window's own command ids ${h}")
        endif()
      elseif(NOT src_dir STREQUAL h_dir OR (h_dir STREQUAL main_dir AND NOT src_stem STREQUAL h_commands))
        list(APPEND id_violations "${src}: includes ${h} of another module")
      endif()
    endforeach()
  endforeach()
endif()

if(violations)
  list(JOIN violations "\n  " text)
  message(SEND_ERROR "Module boundaries broken in ${PROGRAM_DIR}:\n  ${text}")
endif()
if(function_sets)
  list(LENGTH function_sets n)
  list(JOIN function_sets "\n  " text)
  message(SEND_ERROR "Function fields set by another module (${n}):\n  ${text}")
endif()
if(id_violations)
  list(LENGTH id_violations n)
  list(JOIN id_violations "\n  " text)
  message(SEND_ERROR "Command ids outside their module (${n}):\n  ${text}")
endif()
if(violations OR function_sets OR id_violations)
  message(FATAL_ERROR "Module boundaries crossed in ${PROGRAM_DIR}")
endif()
list(LENGTH forms n)
list(LENGTH declared_names nf)
message(STATUS "Module boundaries kept in ${PROGRAM_DIR} (${n} form headers, ${nf} function field names)")
