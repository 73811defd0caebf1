# Warnings are errors in every target of the project.
add_library(norvale_warnings INTERFACE)
target_compile_options(norvale_warnings INTERFACE
  -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor -Wcast-align
  -Wunused -Woverloaded-virtual -Wnull-dereference -Wformat=2 -Werror)

if(NORVALE_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=all)
  add_link_options(-fsanitize=address,undefined)
  # GCC 12's flow analysis gives false "maybe uninitialized" reports inside the standard
  # library (std::regex, std::function) once the sanitizers instrument it.
  target_compile_options(norvale_warnings INTERFACE -Wno-maybe-uninitialized)
endif()

if(NORVALE_TSAN)
  if(NORVALE_SANITIZE)
    message(FATAL_ERROR "NORVALE_TSAN and NORVALE_SANITIZE cannot be combined")
  endif()
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
  target_compile_options(norvale_warnings INTERFACE -Wno-maybe-uninitialized)
  # GCC 12 warns that atomic_thread_fence is not supported by ThreadSanitizer.
  target_compile_options(norvale_warnings INTERFACE -Wno-tsan)
endif()
