# The Windows program's resources. ui/CMakeLists.txt includes this file and
# calls plcburn_add_windows_resources(<target> [IMAGE <file> DEPENDS <target making it>])
# on the library that carries PlcBurn's image (and on any test program that
# needs the icon, the logo or the image):
#   icon 1     one 128x128 24-bit image
#   bitmap 12  the 708x218 24-bit logo
#   "BIN" 8    the built-in image: IMAGE, by default PLCBURN_IMAGE_FILE from
#              resources/CMakeLists.txt
#   RCDATA 20  the status panel's TrueType font, resources/fonts/panel.ttf
# The icon and the logo come from a small Python generator at build time.

# The top-level CMakeLists.txt enables the RC language for the whole tree.

function(plcburn_add_windows_resources target)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "IMAGE;DEPENDS" "")
  if(arg_IMAGE)
    set(PLCBURN_IMAGE_FILE ${arg_IMAGE})
  elseif(PLCBURN_IMAGE_FILE)
    set(arg_DEPENDS builtin_image_file)
  else()
    message(FATAL_ERROR "plcburn_add_windows_resources: PLCBURN_IMAGE_FILE is not set "
                        "(resources/CMakeLists.txt must come before ${CMAKE_CURRENT_SOURCE_DIR})")
  endif()
  find_package(Python3 COMPONENTS Interpreter REQUIRED)
  set(resources_dir ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/windows)
  set(out ${CMAKE_CURRENT_BINARY_DIR}/${target}_resources)
  set(PLCBURN_ICON_FILE ${out}/plcburn.ico)
  set(PLCBURN_LOGO_FILE ${out}/logo.bmp)
  set(generator ${resources_dir}/make_art.py)
  add_custom_command(
    OUTPUT ${PLCBURN_ICON_FILE} ${PLCBURN_LOGO_FILE}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${out}
    COMMAND Python3::Interpreter ${generator} ${PLCBURN_ICON_FILE} ${PLCBURN_LOGO_FILE}
    DEPENDS ${generator}
    COMMENT "Generating the icon and the logo for ${target}"
    VERBATIM)
  set(PLCBURN_PANEL_FONT_FILE ${resources_dir}/../fonts/panel.ttf)
  configure_file(${resources_dir}/plcburn.rc.in ${out}/plcburn.rc @ONLY)
  set_source_files_properties(${out}/plcburn.rc PROPERTIES
    OBJECT_DEPENDS "${PLCBURN_ICON_FILE};${PLCBURN_LOGO_FILE};${PLCBURN_IMAGE_FILE};${PLCBURN_PANEL_FONT_FILE}")
  target_sources(${target} PRIVATE ${out}/plcburn.rc ${PLCBURN_ICON_FILE} ${PLCBURN_LOGO_FILE})
  if(arg_DEPENDS)
    add_dependencies(${target} ${arg_DEPENDS})
  endif()
endfunction()
