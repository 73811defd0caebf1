# libFuzzer targets of the skin package reader and the image decoders (optional, clang):
#   CC=clang CXX=clang++ cmake -S . -B build-fuzz -DNORVALE_FUZZ=ON
#   cmake --build build-fuzz -j2 --target norvale_fuzz
# Everything is built with the fuzzer's coverage and AddressSanitizer+UBSan.
option(NORVALE_FUZZ "Build the libFuzzer targets (needs clang)" OFF)
if(NORVALE_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(FATAL_ERROR "NORVALE_FUZZ needs clang: configure with CC=clang CXX=clang++")
  endif()
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=all)
  add_link_options(-fsanitize=address,undefined)
endif()

# A libFuzzer program of one source file in build/fuzz, linked with the given libraries
# and built by the norvale_fuzz target (made in tests/uikit/fuzz, before its callers).
function(norvale_fuzz_program name source)
  add_executable(${name} ${source})
  target_link_libraries(${name} PRIVATE ${ARGN} norvale_warnings)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/fuzz)
  add_dependencies(norvale_fuzz ${name})
endfunction()
