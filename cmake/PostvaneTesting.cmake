# postvane_add_test(<name> LABEL <unit|gui|e2e> SOURCES <files...> [LIBRARIES <libs...>])
#
# One GoogleTest executable; each TEST becomes its own CTest test, discovered
# when the tests run (so sanitizer builds never run binaries at build time).
function(postvane_add_test name)
  cmake_parse_arguments(ARG "" "LABEL;TIMEOUT" "SOURCES;LIBRARIES" ${ARGN})
  if(NOT ARG_LABEL)
    set(ARG_LABEL unit)
  endif()
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 120)
  endif()
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBRARIES} GTest::gtest GTest::gmock GTest::gtest_main)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
  postvane_apply_compile_options(${name})
  gtest_discover_tests(${name}
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 30
    PROPERTIES LABELS ${ARG_LABEL} TIMEOUT ${ARG_TIMEOUT}
               ENVIRONMENT "POSTVANE_TEST_DATA=${PROJECT_SOURCE_DIR}/tests/data")
endfunction()

