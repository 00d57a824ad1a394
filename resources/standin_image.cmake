# A stand-in firmware image made at build time: `length` pseudo-random bytes
# from the fixed seed, the same file in every build (make_standin_image.py).
#   plcburn_add_standin_image(<target> FILE <image file> LENGTH <bytes>)
# <target> makes the file; libraries that carry the image depend on it.
function(plcburn_add_standin_image target)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "FILE;LENGTH" "")
  get_filename_component(name "${arg_FILE}" NAME)
  # Python runs on the build host, also when the target is Windows.
  find_package(Python3 COMPONENTS Interpreter REQUIRED)
  set(generator ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/make_standin_image.py)
  add_custom_command(
    OUTPUT "${arg_FILE}"
    COMMAND Python3::Interpreter ${generator} "${arg_FILE}" ${arg_LENGTH} 0x20220613
    DEPENDS ${generator}
    COMMENT "Generating the stand-in firmware image ${name}"
    VERBATIM)
  add_custom_target(${target} DEPENDS "${arg_FILE}")
endfunction()
