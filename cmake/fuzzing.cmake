# libFuzzer targets, built only with -DTAMBLET_FUZZ=ON and clang.
option(TAMBLET_FUZZ "Build the libFuzzer targets (needs clang)" OFF)
# Long campaigns may drop AddressSanitizer for speed: -DTAMBLET_FUZZ_SANITIZERS=undefined.
set(TAMBLET_FUZZ_SANITIZERS "address,undefined" CACHE STRING "Sanitizers of the fuzz build")

if(TAMBLET_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "TAMBLET_FUZZ needs clang: configure with CC=clang CXX=clang++")
  endif()
  add_compile_options(-fsanitize=fuzzer-no-link,${TAMBLET_FUZZ_SANITIZERS}
                      -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
  # After the build type's flags, so they win: line tables keep every report's lines and -O1
  # builds a sixth faster than -O2 with debug information.
  add_compile_options(-O1 -gline-tables-only)
  add_compile_definitions(FUZZING_BUILD_MODE_UNSAFE_FOR_PRODUCTION)
  add_link_options(-fsanitize=${TAMBLET_FUZZ_SANITIZERS})
endif()

# tamblet_add_fuzzer(<name> SOURCES <files...> LIBS <libraries...>)
function(tamblet_add_fuzzer name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS})
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
endfunction()
