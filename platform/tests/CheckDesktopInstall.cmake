# The build's install step puts the suite's file kinds and the three
# programs' entries where the desktop looks for them.
#   cmake -DBUILD_DIR=<build> -DPREFIX=<folder> -P CheckDesktopInstall.cmake
file(REMOVE_RECURSE "${PREFIX}")
execute_process(COMMAND ${CMAKE_COMMAND} --install "${BUILD_DIR}" --prefix "${PREFIX}" --component desktop
  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "install failed (${rc}):\n${out}${err}")
endif()

set(types "application/x-burst-interval-sdf" "text/x-time-series-tsd")
set(xml "${PREFIX}/share/mime/packages/coastal-time-series.xml")
if(NOT EXISTS "${xml}")
  message(FATAL_ERROR "no MIME description at ${xml}")
endif()
file(READ "${xml}" text)
foreach(t IN LISTS types)
  if(NOT text MATCHES "type=\"${t}\"")
    message(FATAL_ERROR "${xml} does not describe ${t}")
  endif()
endforeach()

foreach(program Velmora9 Quillon5 Dravelin)
  set(entry "${PREFIX}/share/applications/${program}.desktop")
  if(NOT EXISTS "${entry}")
    message(FATAL_ERROR "no desktop entry ${entry}")
  endif()
  file(READ "${entry}" text)
  if(NOT text MATCHES "\nExec=${program}( |\n)" OR NOT text MATCHES "\nType=Application\n")
    message(FATAL_ERROR "${entry} does not start ${program}")
  endif()
endforeach()

# Recorded files open in the analysis program: it alone takes both kinds,
# with the file's path.
file(READ "${PREFIX}/share/applications/Velmora9.desktop" text)
foreach(t IN LISTS types)
  if(NOT text MATCHES "MimeType=[^\n]*${t};")
    message(FATAL_ERROR "Velmora9.desktop does not take ${t}")
  endif()
endforeach()
if(NOT text MATCHES "\nExec=Velmora9 %f\n")
  message(FATAL_ERROR "Velmora9.desktop does not pass the file")
endif()
foreach(program Quillon5 Dravelin)
  file(READ "${PREFIX}/share/applications/${program}.desktop" text)
  if(text MATCHES "MimeType=")
    message(FATAL_ERROR "${program}.desktop competes for the recorded files")
  endif()
endforeach()

# Where the desktop's tool is there, the install step has built its cache.
find_program(update_mime update-mime-database)
if(update_mime AND NOT EXISTS "${PREFIX}/share/mime/application/x-burst-interval-sdf.xml")
  message(FATAL_ERROR "the MIME cache was not rebuilt under ${PREFIX}/share/mime")
endif()
file(REMOVE_RECURSE "${PREFIX}")
