# The programs' icon on Windows: norvale.ico, drawn at build time from the skin's art at
# the sizes Windows asks for (16 to 256 pixels), and a resource script per program that
# gives it the icon under the number its windows load it by.
#   norvale_program_icon(TARGET RESOURCE_NUMBER)
enable_language(RC)
find_program(NORVALE_ICOTOOL icotool REQUIRED)

set(NORVALE_ICON_FILE ${CMAKE_BINARY_DIR}/generated/norvale.ico)
set(icon_svg ${PROJECT_SOURCE_DIR}/skin/icon/norvale.svg)
set(icon_pngs)
foreach(size 16 24 32 48 64 256)
  set(png ${CMAKE_BINARY_DIR}/generated/icon/norvale-${size}.png)
  add_custom_command(OUTPUT ${png}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/generated/icon
    COMMAND ${RSVG_CONVERT} -w ${size} -h ${size} -o ${png} ${icon_svg}
    DEPENDS ${icon_svg} VERBATIM)
  list(APPEND icon_pngs ${png})
endforeach()
# The 256-pixel picture stays PNG inside the .ico (a fraction of its size as a bitmap),
# as Windows Vista and later read it.
set(icon_small ${icon_pngs})
list(POP_BACK icon_small icon_256)
add_custom_command(OUTPUT ${NORVALE_ICON_FILE}
  COMMAND ${NORVALE_ICOTOOL} -c -o ${NORVALE_ICON_FILE} ${icon_small} --raw=${icon_256}
  DEPENDS ${icon_pngs} ${icon_256} VERBATIM)
add_custom_target(norvale_program_ico DEPENDS ${NORVALE_ICON_FILE})

function(norvale_program_icon target number)
  set(rc ${CMAKE_BINARY_DIR}/generated/${target}-icon.rc)
  file(CONFIGURE OUTPUT ${rc} CONTENT "${number} ICON \"${NORVALE_ICON_FILE}\"\n")
  target_sources(${target} PRIVATE ${rc})
  set_source_files_properties(${rc} TARGET_DIRECTORY ${target} PROPERTIES OBJECT_DEPENDS ${NORVALE_ICON_FILE})
  add_dependencies(${target} norvale_program_ico)
endfunction()
