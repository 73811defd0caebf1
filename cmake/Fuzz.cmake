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
