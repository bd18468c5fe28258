# SUITE_PCH: Qt Widgets' and QCustomPlot's headers are most of what a form or
# its test costs to compile. With clang (whose precompiled headers load
# lazily) they are precompiled once, by suite_widgets_pch, and every target
# that already sees Qt Widgets reuses that one header. Targets that do not
# (the plain libraries, their tests) never get it, so a build without
# widgets still fails on a plain library that reaches for them.
#
# A precompiled header serves only builds at its own optimisation level.
# The forms and their tests compute little and are most of the Qt code,
# which clang optimises at a cost of three quarters more compile time: they
# build at -O0, whatever the configuration's level (CI's -O1 for the plain
# libraries, whose numerics run their tests several times faster so).

# Whether <target> compiles against Qt Widgets: Qt6::Widgets among its own
# link libraries or among what they pass on to it.
function(suite_sees_widgets target out)
  set(seen "")
  get_target_property(todo ${target} LINK_LIBRARIES)
  if(NOT todo)
    set(todo "")
  endif()
  set(result OFF)
  while(todo)
    list(POP_FRONT todo lib)
    if(lib IN_LIST seen OR lib MATCHES "^\\$<LINK_ONLY:")
      continue()
    endif()
    list(APPEND seen ${lib})
    if(lib STREQUAL "Qt6::Widgets")
      set(result ON)
      break()
    endif()
    if(TARGET ${lib})
      get_target_property(passed ${lib} INTERFACE_LINK_LIBRARIES)
      if(passed)
        list(APPEND todo ${passed})
      endif()
    endif()
  endwhile()
  set(${out} ${result} PARENT_SCOPE)
endfunction()

# Every target defined in <dir> and below it.
function(suite_targets_below dir out)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(sub IN LISTS subdirs)
    suite_targets_below(${sub} more)
    list(APPEND targets ${more})
  endforeach()
  set(${out} ${targets} PARENT_SCOPE)
endfunction()

function(suite_use_widgets_pch)
  add_library(suite_widgets_pch STATIC ${PROJECT_SOURCE_DIR}/cmake/WidgetsPch.cpp)
  target_link_libraries(suite_widgets_pch PRIVATE Qt6::Widgets Qt6::PrintSupport QCustomPlotQt6::QCustomPlotQt6)
  target_precompile_headers(suite_widgets_pch PRIVATE <QtWidgets> <qcustomplot.h>)
  target_compile_options(suite_widgets_pch PRIVATE -O0)
  suite_targets_below(${PROJECT_SOURCE_DIR} targets)
  set(n 0)
  foreach(t IN LISTS targets)
    get_target_property(type ${t} TYPE)
    if(NOT type MATCHES "^(EXECUTABLE|STATIC_LIBRARY|OBJECT_LIBRARY|SHARED_LIBRARY)$" OR t STREQUAL "suite_widgets_pch")
      continue()
    endif()
    suite_sees_widgets(${t} widgets)
    if(widgets)
      target_precompile_headers(${t} REUSE_FROM suite_widgets_pch)
      target_compile_options(${t} PRIVATE -O0)
      math(EXPR n "${n} + 1")
    endif()
  endforeach()
  message(STATUS "Qt Widgets' headers precompiled once for ${n} targets")
endfunction()
