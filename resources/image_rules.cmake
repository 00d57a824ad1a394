# What a built-in image must satisfy: its file name starts with a catalogue
# model and "_" (the prefix presets the model), and the model takes its length.
# The rules are the program's own: a small tool built for the build host from
# the catalogue, the preset and the image limits answers for the build.

set(PLCBURN_IMAGE_RULE_SOURCES
  ${PROJECT_SOURCE_DIR}/resources/image_rule_check.cpp
  ${PROJECT_SOURCE_DIR}/catalogue/catalogue.cpp
  ${PROJECT_SOURCE_DIR}/catalogue/model_traits.cpp
  ${PROJECT_SOURCE_DIR}/catalogue/shared_state.cpp
  ${PROJECT_SOURCE_DIR}/update/preset.cpp
  ${PROJECT_SOURCE_DIR}/update/image_limit.cpp
  ${PROJECT_SOURCE_DIR}/protocol/image_span.cpp)

# Builds the tool once per configure, with the host's compiler also when the
# target is Windows.
function(plcburn_build_image_rule_check)
  if(CMAKE_CROSSCOMPILING)
    find_program(PLCBURN_HOST_CXX NAMES c++ g++ clang++ REQUIRED)
    set(cxx ${PLCBURN_HOST_CXX})
  else()
    set(cxx ${CMAKE_CXX_COMPILER})
  endif()
  set(tool ${CMAKE_BINARY_DIR}/image_rule_check)
  execute_process(
    COMMAND ${cxx} -std=c++20 -O1 -I${PROJECT_SOURCE_DIR} ${PLCBURN_IMAGE_RULE_SOURCES} -o ${tool}
    RESULT_VARIABLE built OUTPUT_VARIABLE output ERROR_VARIABLE output)
  if(NOT built EQUAL 0)
    message(FATAL_ERROR "Cannot build the image rule check with ${cxx}:\n${output}")
  endif()
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PLCBURN_IMAGE_RULE_SOURCES})
  set(PLCBURN_IMAGE_RULE_CHECK ${tool} CACHE INTERNAL "the image rule check for the build host")
endfunction()

# Fails the configure step when `name` and `length` do not make a usable image.
function(plcburn_check_image name length)
  if(NOT PLCBURN_IMAGE_RULE_CHECK)
    plcburn_build_image_rule_check()
  endif()
  execute_process(COMMAND ${PLCBURN_IMAGE_RULE_CHECK} "${name}" ${length}
                  RESULT_VARIABLE accepted OUTPUT_VARIABLE answer ERROR_VARIABLE answer
                  OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(NOT accepted EQUAL 0)
    message(FATAL_ERROR "Firmware image '${name}' (${length} bytes): ${answer}")
  endif()
endfunction()
