# suite_add_test(NAME name SOURCES a.cpp b.cpp LIBS lib... [GUI])
# One GoogleTest executable, registered with CTest. GUI tests run on the
# offscreen platform so they need no display, and get a main() that holds the
# one QApplication (qApp) for all their tests.
function(suite_add_test)
  cmake_parse_arguments(T "GUI" "NAME" "SOURCES;LIBS" ${ARGN})
  add_executable(${T_NAME} ${T_SOURCES})
  if(T_GUI)
    target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} gui_test_main GTest::gtest GTest::gmock)
  else()
    target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main GTest::gmock)
  endif()
  # Test helpers: files and folders; Velmora9 started for a test (header-only,
  # for the tests that link the program's windows).
  set_target_properties(${T_NAME} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  add_test(NAME ${T_NAME} COMMAND ${T_NAME})
  set(env "ASAN_OPTIONS=detect_leaks=0")
  if(T_GUI)
    list(APPEND env "QT_QPA_PLATFORM=offscreen")
  endif()
  set_tests_properties(${T_NAME} PROPERTIES TIMEOUT 300 ENVIRONMENT "${env}")
endfunction()
