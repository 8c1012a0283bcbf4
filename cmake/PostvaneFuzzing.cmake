if(POSTVANE_FUZZ AND NOT TARGET postvane_fuzzers)
  add_custom_target(postvane_fuzzers)
endif()

# postvane_add_fuzzer(<name> SOURCES <files...> CORPUS <dir> [LIBRARIES <libs...>])
#
# A libFuzzer target, built only with clang and POSTVANE_FUZZ. CTest runs it
# for POSTVANE_FUZZ_SECONDS on a copy of its seed corpus; any finding fails.
set(POSTVANE_FUZZ_SECONDS 60 CACHE STRING "How long each fuzz target runs under CTest")
function(postvane_add_fuzzer name)
  if(NOT POSTVANE_FUZZ)
    return()
  endif()
  cmake_parse_arguments(ARG "" "CORPUS" "SOURCES;LIBRARIES" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBRARIES})
  target_compile_options(${name} PRIVATE -fsanitize=fuzzer)
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  postvane_apply_compile_options(${name})
  set(work ${CMAKE_CURRENT_BINARY_DIR}/${name}-corpus)
  add_test(NAME ${name}
    COMMAND ${CMAKE_COMMAND} -E env bash -c
      "rm -rf '${work}' && mkdir -p '${work}' && cp -r '${ARG_CORPUS}/.' '${work}/' && \
       exec '$<TARGET_FILE:${name}>' -max_total_time=${POSTVANE_FUZZ_SECONDS} -timeout=10 \
       -rss_limit_mb=2048 -print_final_stats=1 '${work}'")
  set_tests_properties(${name} PROPERTIES LABELS fuzz TIMEOUT 600)
  add_dependencies(postvane_fuzzers ${name})
endfunction()
