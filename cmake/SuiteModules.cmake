# A program's window modules, listed once in the order their Register runs:
#   suite_add_modules(<program library>
#     NAMESPACE <ns>      the program's namespace: its <ns>::ModuleContext and
#                         <ns>::RegisterModules
#     HEADER <header>     the header declaring RegisterModules (from the calling folder)
#     SOURCES <files>     the program library's own sources (its application object)
#     LINKS <targets>     what the program library links besides the modules
#     MODULES <entries>
#     [TEMPLATES <template program library> <entries>]
#     [IN_EVERY_PART <form libraries>])
# Each entry: "folder|namespace|header|form library": the module's folder
# below the calling folder ("-" for one of the main window's own), the
# namespace of its Register, the header declaring it (from the calling
# folder), and the library that holds it. Adds each folder; with the widgets, generates Modules.cpp with
# one Register call per entry, in order, and the program library from it.
# TEMPLATES: the template modules, listed as the others are but in a
# program library of their own (the program's modules, then these), which
# their tests link, so that the program itself shows no example command;
# the copies made by suite_copy_template are listed there too.
# IN_EVERY_PART: the modules whose items the main window itself switches,
# registered in every part of the program (suite_program_part) as well.
set(SUITE_MODULES_TEMPLATE ${CMAKE_CURRENT_LIST_DIR}/Modules.cpp.in)

# Sets dir, ns, header and form in the caller from an entry
# "folder|namespace|header|form library".
macro(suite_parse_module_entry entry)
  string(REPLACE "|" ";" parts "${entry}")
  list(LENGTH parts n)
  if(NOT n EQUAL 4)
    message(FATAL_ERROR "Module entry \"${entry}\" is not folder|namespace|header|form library")
  endif()
  list(GET parts 0 dir)
  list(GET parts 1 ns)
  list(GET parts 2 header)
  list(GET parts 3 form)
endmacro()

# Sets <prefix>_INCLUDES, <prefix>_CALLS and <prefix>_FORMS in the caller
# from entries: the lines of a generated module list and its form libraries.
function(suite_module_lines prefix base)
  set(includes "")
  set(calls "")
  set(forms "")
  foreach(entry IN LISTS ARGN)
    suite_parse_module_entry("${entry}")
    set(line "#include \"${base}/${header}\"\n")
    string(FIND "${includes}" "${line}" at)
    if(at EQUAL -1)
      string(APPEND includes "${line}")
    endif()
    string(APPEND calls "    ${ns}::Register(app);\n")
    list(APPEND forms ${form})
  endforeach()
  set(${prefix}_INCLUDES "${includes}" PARENT_SCOPE)
  set(${prefix}_CALLS "${calls}" PARENT_SCOPE)
  set(${prefix}_FORMS "${forms}" PARENT_SCOPE)
endfunction()

# Adds the folders of entries; sets <prefix>_INCLUDES, <prefix>_CALLS and
# <prefix>_FORMS in the caller. A folder given as an absolute path (a
# template's copy in the build tree) is added with a build folder of its own.
function(suite_module_entries prefix base)
  foreach(entry IN LISTS ARGN)
    suite_parse_module_entry("${entry}")
    if(IS_ABSOLUTE "${dir}")
      get_filename_component(name ${dir} NAME)
      add_subdirectory(${dir} ${CMAKE_CURRENT_BINARY_DIR}/template_copies/${name})
    elseif(NOT dir STREQUAL "-")
      add_subdirectory(${dir})
    endif()
  endforeach()
  suite_module_lines(L ${base} ${ARGN})
  set(${prefix}_INCLUDES "${L_INCLUDES}" PARENT_SCOPE)
  set(${prefix}_CALLS "${L_CALLS}" PARENT_SCOPE)
  set(${prefix}_FORMS "${L_FORMS}" PARENT_SCOPE)
endfunction()

function(suite_add_modules target)
  cmake_parse_arguments(M "" "NAMESPACE;HEADER" "SOURCES;LINKS;MODULES;TEMPLATES;IN_EVERY_PART" ${ARGN})
  file(RELATIVE_PATH base ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
  suite_module_entries(P ${base} ${M_MODULES})
  set(T_CALLS "")
  set(T_INCLUDES "")
  set(T_FORMS "")
  if(M_TEMPLATES)
    list(POP_FRONT M_TEMPLATES template_target)
    suite_module_entries(T ${base} ${M_TEMPLATES})
  endif()
  if(NOT SUITE_WIDGETS)
    return()
  endif()
  # The application object, compiled once for the program library, the
  # templates' one and the parts that tests start (suite_program_part).
  add_library(${target}_app OBJECT ${M_SOURCES})
  target_link_libraries(${target}_app PUBLIC ${M_LINKS})
  file(RELATIVE_PATH list_file ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_LIST_FILE})
  set_property(GLOBAL PROPERTY SUITE_PROGRAM_${target}_BASE ${base})
  set_property(GLOBAL PROPERTY SUITE_PROGRAM_${target}_NAMESPACE ${M_NAMESPACE})
  set_property(GLOBAL PROPERTY SUITE_PROGRAM_${target}_HEADER ${M_HEADER})
  set_property(GLOBAL PROPERTY SUITE_PROGRAM_${target}_LIST_FILE ${list_file})
  set_property(GLOBAL PROPERTY SUITE_PROGRAM_${target}_LINKS ${M_LINKS})
  set_property(GLOBAL PROPERTY SUITE_PROGRAM_${target}_MODULES ${M_MODULES})
  set_property(GLOBAL PROPERTY SUITE_PROGRAM_${target}_IN_EVERY_PART ${M_IN_EVERY_PART})
  suite_program_library(${target} ${target} Modules.cpp "${P_INCLUDES}" "${P_CALLS}" ${P_FORMS})
  if(template_target)
    suite_program_library(${template_target} ${target} ModulesWithTemplates.cpp "${P_INCLUDES}${T_INCLUDES}"
      "${P_CALLS}${T_CALLS}" ${P_FORMS} ${T_FORMS})
  endif()
  # The parts asked for by the module folders added above.
  get_property(parts GLOBAL PROPERTY SUITE_PROGRAM_${target}_PARTS)
  foreach(part IN LISTS parts)
    suite_make_program_part(${part} ${target})
  endforeach()
endfunction()

# Generates <file> in the current build folder, the module list of
# <program> with the given includes and Register calls, and makes
# <library> of it and the program's application object, linking the
# program's own links and the given form libraries.
function(suite_program_library library program file includes calls)
  foreach(p BASE NAMESPACE HEADER LIST_FILE LINKS)
    get_property(${p} GLOBAL PROPERTY SUITE_PROGRAM_${program}_${p})
  endforeach()
  set(MODULE_NAMESPACE ${NAMESPACE})
  set(MODULE_HEADER ${BASE}/${HEADER})
  set(MODULE_LIST_FILE ${LIST_FILE})
  set(MODULE_INCLUDES "${includes}")
  set(MODULE_CALLS "${calls}")
  configure_file(${SUITE_MODULES_TEMPLATE} ${CMAKE_CURRENT_BINARY_DIR}/${file} @ONLY)
  set(forms ${ARGN})
  list(REMOVE_DUPLICATES forms)
  add_library(${library} STATIC $<TARGET_OBJECTS:${program}_app> ${CMAKE_CURRENT_BINARY_DIR}/${file})
  target_link_libraries(${library} PUBLIC ${LINKS} ${forms})
endfunction()

# suite_program_part(<library> <program library> <form library>...)
# The program with only the main window's own modules (folder "-"), those
# IN_EVERY_PART and the modules of the given form libraries, registered in
# the list's order: the library a module's tests in the started program
# link, so that changing another module relinks none of them. Give the
# modules whose windows the tested ones find (their interfaces) as well. A
# test that needs every module (the menu tree, the walks) links the
# program library itself. Asked for before the program's suite_add_modules
# (from a module's folder), the part is made there.
function(suite_program_part library program)
  if(NOT SUITE_WIDGETS)
    return()
  endif()
  set_property(GLOBAL PROPERTY SUITE_PART_${library}_MODULES ${ARGN})
  get_property(made GLOBAL PROPERTY SUITE_PROGRAM_${program}_MODULES SET)
  if(made)
    suite_make_program_part(${library} ${program})
  else()
    set_property(GLOBAL APPEND PROPERTY SUITE_PROGRAM_${program}_PARTS ${library})
  endif()
endfunction()

function(suite_make_program_part library program)
  get_property(wanted GLOBAL PROPERTY SUITE_PART_${library}_MODULES)
  get_property(entries GLOBAL PROPERTY SUITE_PROGRAM_${program}_MODULES)
  get_property(base GLOBAL PROPERTY SUITE_PROGRAM_${program}_BASE)
  get_property(always GLOBAL PROPERTY SUITE_PROGRAM_${program}_IN_EVERY_PART)
  set(kept "")
  set(found "")
  foreach(entry IN LISTS entries)
    suite_parse_module_entry("${entry}")
    if(dir STREQUAL "-" OR form IN_LIST wanted OR form IN_LIST always)
      list(APPEND kept "${entry}")
      list(APPEND found ${form})
    endif()
  endforeach()
  foreach(w IN LISTS wanted)
    if(NOT w IN_LIST found)
      message(FATAL_ERROR "${library}: ${w} is no form library of ${program}'s module list")
    endif()
  endforeach()
  suite_module_lines(L ${base} ${kept})
  suite_program_library(${library} ${program} Modules_${library}.cpp "${L_INCLUDES}" "${L_CALLS}" ${L_FORMS})
endfunction()

# suite_copy_template(<template folder> <copy folder> <out var> <from> <to> [<from> <to>...])
# Copies a template module's folder (from the calling folder) into the build
# tree as a newcomer copies it: to <copy folder> (from the calling folder),
# each pair replaced in the files' names and texts in order. Sets <out var>
# to the copy's folder (absolute) for a TEMPLATES entry of
# suite_add_modules; the copy's includes name it from the root of
# template_copies/, which the folder's targets get on their include path.
# The configuration runs again when a file of the template changes.
function(suite_copy_template template copy out)
  set(pairs ${ARGN})
  set(root ${CMAKE_BINARY_DIR}/template_copies)
  file(RELATIVE_PATH base ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
  set(from_dir ${CMAKE_CURRENT_SOURCE_DIR}/${template})
  file(GLOB_RECURSE files RELATIVE ${from_dir} ${from_dir}/*)
  list(TRANSFORM files PREPEND ${from_dir}/ OUTPUT_VARIABLE paths)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${paths})
  foreach(f IN LISTS files)
    file(READ ${from_dir}/${f} text)
    set(name ${f})
    set(rest ${pairs})
    while(rest)
      list(POP_FRONT rest a b)
      string(REPLACE "${a}" "${b}" text "${text}")
      string(REPLACE "${a}" "${b}" name "${name}")
    endwhile()
    file(WRITE ${CMAKE_BINARY_DIR}/template_copies_staging/${base}/${copy}/${name} "${text}")
    configure_file(${CMAKE_BINARY_DIR}/template_copies_staging/${base}/${copy}/${name} ${root}/${base}/${copy}/${name} COPYONLY)
  endforeach()
  include_directories(${root})
  set(${out} ${root}/${base}/${copy} PARENT_SCOPE)
endfunction()

# A test that fails when a source of the program's folder includes a
# module's form header from outside that module's folder, plugs a command
# by a text, or includes the application's header (APP_HEADER) other than
# the program's main.cpp and application object, or (with MAIN_WINDOW
# <header> <folder> [state classes...]) includes the main window's header
# outside its folder or names one of its state classes there
# (cmake/CheckModuleBoundaries.cmake). SERVICE_OWNERS: "service folder=module
# folder" for each of the program's services, the module plugging its inputs.
# MODULE_COMMAND_IDS: command id headers are included only in their own
# folder, and no command id is declared outside one. WINDOW_OBJECTS (with
# MAIN_WINDOW): names of the main window's objects that only its own code
# (its folder but the listed modules' folders) may name.
function(suite_add_boundaries_test name)
  cmake_parse_arguments(B "MODULE_COMMAND_IDS" "APP_HEADER"
                        "SHARED_DIRS;SERVICE_OWNERS;MAIN_WINDOW;LAYERS;WINDOW_OBJECTS" ${ARGN})
  set(main_window "")
  set(command_ids "")
  if(B_MODULE_COMMAND_IDS)
    set(command_ids -DMODULE_COMMAND_IDS=ON)
  endif()
  if(B_MAIN_WINDOW)
    list(GET B_MAIN_WINDOW 0 header)
    list(GET B_MAIN_WINDOW 1 folder)
    set(state "")
    list(LENGTH B_MAIN_WINDOW n)
    if(n GREATER 2)
      list(SUBLIST B_MAIN_WINDOW 2 -1 state)
    endif()
    string(REPLACE ";" "|" state "${state}")
    set(main_window -DMAIN_WINDOW_HEADER=${header} -DMAIN_WINDOW_DIR=${folder} "-DMAIN_WINDOW_STATE=${state}")
  endif()
  file(RELATIVE_PATH dir ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
  string(REPLACE ";" "|" shared "${B_SHARED_DIRS}")
  string(REPLACE ";" "|" owners "${B_SERVICE_OWNERS}")
  string(REPLACE ";" "|" layers "${B_LAYERS}")
  string(REPLACE ";" "|" window_objects "${B_WINDOW_OBJECTS}")
  add_test(NAME ${name}
    COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${PROJECT_SOURCE_DIR} -DPROGRAM_DIR=${dir} -DAPP_HEADER=${B_APP_HEADER}
            "-DSHARED_DIRS=${shared}" "-DSERVICE_OWNERS=${owners}" "-DLAYERS=${layers}"
            "-DWINDOW_OBJECTS=${window_objects}" ${main_window} ${command_ids}
            -P ${PROJECT_SOURCE_DIR}/cmake/CheckModuleBoundaries.cmake)
endfunction()

# A test that fails when a command id of the program's folder is declared
# or included outside its module (cmake/CheckModuleBoundaries.cmake with
# COMMAND_IDS): COMMAND_IDS names the main window's header of its own ids,
# then the sources that may include it, from the program's folder.
function(suite_add_command_ids_test name)
  cmake_parse_arguments(B "" "APP_HEADER" "COMMAND_IDS" ${ARGN})
  file(RELATIVE_PATH dir ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
  string(REPLACE ";" "|" command_ids "${B_COMMAND_IDS}")
  add_test(NAME ${name}
    COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${PROJECT_SOURCE_DIR} -DPROGRAM_DIR=${dir} -DAPP_HEADER=${B_APP_HEADER}
            "-DCOMMAND_IDS=${command_ids}" -P ${PROJECT_SOURCE_DIR}/cmake/CheckModuleBoundaries.cmake)
endfunction()
