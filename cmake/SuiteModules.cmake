# A program's window modules, listed once in the order their Register runs:
#   suite_add_modules(<program library>
#     NAMESPACE <ns>      the program's namespace: its <ns>::ModuleContext and
#                         <ns>::RegisterModules
#     HEADER <header>     the header declaring RegisterModules (from the calling folder)
#     SOURCES <files>     the program library's own sources (its application object)
#     LINKS <targets>     what the program library links besides the modules
#     MODULES <entries>)
# Each entry: "folder|namespace|header|form library": the module's folder
# below the calling folder ("-" for one of the main window's own), the
# namespace of its Register, the header declaring it (from the calling
# folder), and the library that holds it. Adds each folder; with the widgets, generates Modules.cpp with
# one Register call per entry, in order, and the program library from it.
set(SUITE_MODULES_TEMPLATE ${CMAKE_CURRENT_LIST_DIR}/Modules.cpp.in)

function(suite_add_modules target)
  cmake_parse_arguments(M "" "NAMESPACE;HEADER" "SOURCES;LINKS;MODULES" ${ARGN})
  file(RELATIVE_PATH base ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
  set(MODULE_INCLUDES "")
  set(MODULE_CALLS "")
  set(headers "")
  set(forms "")
  foreach(entry IN LISTS M_MODULES)
    string(REPLACE "|" ";" parts "${entry}")
    list(LENGTH parts n)
    if(NOT n EQUAL 4)
      message(FATAL_ERROR "Module entry \"${entry}\" is not folder|namespace|header|form library")
    endif()
    list(GET parts 0 dir)
    list(GET parts 1 ns)
    list(GET parts 2 header)
    list(GET parts 3 form)
    if(NOT dir STREQUAL "-")
      add_subdirectory(${dir})
    endif()
    if(NOT header IN_LIST headers)
      list(APPEND headers ${header})
      string(APPEND MODULE_INCLUDES "#include \"${base}/${header}\"\n")
    endif()
    string(APPEND MODULE_CALLS "    ${ns}::Register(app);\n")
    list(APPEND forms ${form})
  endforeach()
  if(NOT SUITE_WIDGETS)
    return()
  endif()
  set(MODULE_NAMESPACE ${M_NAMESPACE})
  set(MODULE_HEADER ${base}/${M_HEADER})
  file(RELATIVE_PATH MODULE_LIST_FILE ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_LIST_FILE})
  configure_file(${SUITE_MODULES_TEMPLATE} ${CMAKE_CURRENT_BINARY_DIR}/Modules.cpp @ONLY)
  list(REMOVE_DUPLICATES forms)
  add_library(${target} STATIC ${M_SOURCES} ${CMAKE_CURRENT_BINARY_DIR}/Modules.cpp)
  target_link_libraries(${target} PUBLIC ${M_LINKS} ${forms})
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
# folder, and no command id is declared outside one.
function(suite_add_boundaries_test name)
  cmake_parse_arguments(B "MODULE_COMMAND_IDS" "APP_HEADER" "SHARED_DIRS;SERVICE_OWNERS;MAIN_WINDOW" ${ARGN})
  set(main_window "")
  set(command_ids "")
  if(B_MODULE_COMMAND_IDS)
    set(command_ids -DMODULE_COMMAND_IDS=ON)
  endif()
  if(B_MAIN_WINDOW)
    list(GET B_MAIN_WINDOW 0 header)
    list(GET B_MAIN_WINDOW 1 folder)
    list(SUBLIST B_MAIN_WINDOW 2 -1 state)
    string(REPLACE ";" "|" state "${state}")
    set(main_window -DMAIN_WINDOW_HEADER=${header} -DMAIN_WINDOW_DIR=${folder} "-DMAIN_WINDOW_STATE=${state}")
  endif()
  file(RELATIVE_PATH dir ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
  string(REPLACE ";" "|" shared "${B_SHARED_DIRS}")
  string(REPLACE ";" "|" owners "${B_SERVICE_OWNERS}")
  add_test(NAME ${name}
    COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${PROJECT_SOURCE_DIR} -DPROGRAM_DIR=${dir} -DAPP_HEADER=${B_APP_HEADER}
            "-DSHARED_DIRS=${shared}" "-DSERVICE_OWNERS=${owners}" ${main_window} ${command_ids}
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
