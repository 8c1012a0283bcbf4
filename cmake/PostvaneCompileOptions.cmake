# Warnings and sanitizers shared by every target of the project.

function(postvane_apply_compile_options target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wformat=2 -Wshadow -Wconversion
                                           -Wold-style-cast)
  # Clang's -Wconversion also takes in sign conversions, which GCC's leaves to
  # -Wsign-conversion: both compilers warn about the same things.
  if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    target_compile_options(${target} PRIVATE -Wno-sign-conversion)
  endif()
  if(POSTVANE_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()

# A static library that also goes into a loadable module: position-independent
# code, compiled as if none of its functions could be replaced at load time
# (as in a program), so that calls within it still inline.
function(postvane_allow_in_module target)
  set_target_properties(${target} PROPERTIES POSITION_INDEPENDENT_CODE ON)
  target_compile_options(${target} PRIVATE -fno-semantic-interposition)
endfunction()

if(POSTVANE_SANITIZE)
  # -fno-sanitize-recover makes every UBSan report fatal, so a report fails the test.
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer -g)
  add_link_options(-fsanitize=address,undefined)
endif()

if(POSTVANE_FUZZ)
  # Coverage instrumentation for everything the fuzz targets link.
  add_compile_options(-fsanitize=fuzzer-no-link)
endif()
