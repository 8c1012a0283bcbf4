# postvane_add_test(<name> LABEL <unit|gui|e2e> SOURCES <files...> [LIBRARIES <libs...>]
#                   [ENVIRONMENT <VAR=value...>] [NO_GTEST_MAIN])
#
# One GoogleTest executable; each TEST becomes its own CTest test, discovered
# when the tests run (so sanitizer builds never run binaries at build time).
# ENVIRONMENT variables are set for the discovery and for every test.
# NO_GTEST_MAIN leaves main() to one of the LIBRARIES.
function(postvane_add_test name)
  cmake_parse_arguments(ARG "NO_GTEST_MAIN" "LABEL;TIMEOUT" "SOURCES;LIBRARIES;ENVIRONMENT" ${ARGN})
  if(NOT ARG_LABEL)
    set(ARG_LABEL unit)
  endif()
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 120)
  endif()
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBRARIES} GTest::gtest GTest::gmock)
  if(NOT ARG_NO_GTEST_MAIN)
    target_link_libraries(${name} PRIVATE GTest::gtest_main)
  endif()
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
  postvane_apply_compile_options(${name})
  if(ARG_ENVIRONMENT)
    # gtest_discover_tests flattens list-valued PROPERTIES, so a second
    # variable would be lost from ENVIRONMENT; its test executor keeps them.
    set_target_properties(${name} PROPERTIES
      CROSSCOMPILING_EMULATOR "${CMAKE_COMMAND};-E;env;${ARG_ENVIRONMENT}")
  endif()
  gtest_discover_tests(${name}
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 30
    PROPERTIES LABELS ${ARG_LABEL} TIMEOUT ${ARG_TIMEOUT}
               ENVIRONMENT "POSTVANE_TEST_DATA=${PROJECT_SOURCE_DIR}/tests/data")
endfunction()

# postvane_add_gui_test(<name> SOURCES <files...> [LIBRARIES <libs...>] [TIMEOUT <s>])
#
# A test of windows and dialogs, labelled gui: it runs on the offscreen Qt
# platform under a UTF-8 locale, with a main() that creates the QApplication
# (tests/gui/support/gui_test_main.cpp), and links the dialog script that answers
# message boxes, prompts and modal dialogs (tests/gui/support/dialog_script.h).
# Screenshots go to <build>/screenshots.
function(postvane_add_gui_test name)
  cmake_parse_arguments(ARG "" "TIMEOUT" "SOURCES;LIBRARIES" ${ARGN})
  set(timeout_argument)
  if(ARG_TIMEOUT)
    set(timeout_argument TIMEOUT ${ARG_TIMEOUT})
  endif()
  postvane_add_test(${name} LABEL gui NO_GTEST_MAIN ${timeout_argument}
    SOURCES ${ARG_SOURCES}
    LIBRARIES ${ARG_LIBRARIES} postvane_gui_test_support postvane_gui Qt6::Test
    ENVIRONMENT QT_QPA_PLATFORM=offscreen LANG=C.UTF-8 LC_ALL=C.UTF-8
                POSTVANE_SCREENSHOT_DIR=${CMAKE_BINARY_DIR}/screenshots)
endfunction()
