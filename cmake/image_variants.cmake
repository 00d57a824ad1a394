# A program of this tree built again with another built-in image, so that one
# tree per toolchain also holds the builds of COM models and other USB models
# that the pty, USB and Wine runs need:
#
#   plcburn_add_image_variant(<variant> OF <program> IMAGE <file name> LENGTH <bytes>
#                             [CASES <label>...])
#
# <variant> is <program>'s sources, options and libraries, with the library
# that carries the image replaced by one that carries a stand-in image of that
# name and length (generated like the default one, checked like any built-in
# image). It lands in <build>/variants/<variant>/ under <program>'s own file
# name, beside its image, so that it names and behaves as <program> does.
#
# The library that carries an image names its maker in the target property
# PLCBURN_IMAGE_MAKER: a function called as
#   <maker>(<library> FILE <image file> NAME <file name> DEPENDS <target making the file>)
# Each variant records PLCBURN_IMAGE_FILE, PLCBURN_IMAGE_NAME and
# PLCBURN_IMAGE_LENGTH on itself, which plcburn_image_of() reads back. CASES
# names the sets of cases that run it (the labels plcburn-pty, plcburn-usb of
# tests/linux): the variant is listed in the global property
# PLCBURN_IMAGE_VARIANTS_<label> of each.

include_guard(GLOBAL)
include(${CMAKE_CURRENT_LIST_DIR}/../resources/image_rules.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/../resources/standin_image.cmake)

function(plcburn_add_image_variant variant)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "OF;IMAGE;LENGTH" "CASES")
  if(NOT arg_OF OR NOT arg_IMAGE OR NOT arg_LENGTH OR arg_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "plcburn_add_image_variant(${variant}): OF, IMAGE and LENGTH (and CASES), and nothing else")
  endif()
  set(program ${arg_OF})
  if(NOT TARGET ${program})
    message(FATAL_ERROR "plcburn_add_image_variant(${variant}): no program ${program} in this build")
  endif()
  plcburn_check_image("${arg_IMAGE}" ${arg_LENGTH})

  set(dir ${CMAKE_BINARY_DIR}/variants/${variant})
  set(image ${dir}/${arg_IMAGE})
  plcburn_add_standin_image(${variant}_image_file FILE "${image}" LENGTH ${arg_LENGTH})

  # The program's libraries, the one carrying the image made again for this one.
  get_target_property(libraries ${program} LINK_LIBRARIES)
  set(variant_libraries "")
  set(swapped "")
  foreach(library IN LISTS libraries)
    if(TARGET ${library})
      get_target_property(maker ${library} PLCBURN_IMAGE_MAKER)
      if(maker)
        set(library ${variant}_image)
        cmake_language(CALL ${maker} ${library} FILE "${image}" NAME "${arg_IMAGE}"
                       DEPENDS ${variant}_image_file)
        set(swapped ${library})
      endif()
    endif()
    list(APPEND variant_libraries ${library})
  endforeach()
  if(NOT swapped)
    message(FATAL_ERROR "plcburn_add_image_variant(${variant}): ${program} links no library "
                        "that carries the built-in image")
  endif()

  get_target_property(sources ${program} SOURCES)
  get_target_property(source_dir ${program} SOURCE_DIR)
  list(TRANSFORM sources PREPEND ${source_dir}/ REGEX "^[^/]")
  add_executable(${variant} ${sources})
  target_link_libraries(${variant} PRIVATE ${variant_libraries})
  foreach(property COMPILE_DEFINITIONS COMPILE_OPTIONS INCLUDE_DIRECTORIES LINK_OPTIONS WIN32_EXECUTABLE)
    get_target_property(value ${program} ${property})
    if(value)
      set_property(TARGET ${variant} PROPERTY ${property} "${value}")
    endif()
  endforeach()
  get_target_property(file_name ${program} OUTPUT_NAME)
  if(NOT file_name)
    set(file_name ${program})
  endif()
  set_target_properties(${variant} PROPERTIES
    OUTPUT_NAME ${file_name}
    RUNTIME_OUTPUT_DIRECTORY ${dir}
    PLCBURN_IMAGE_FILE "${image}"
    PLCBURN_IMAGE_NAME "${arg_IMAGE}"
    PLCBURN_IMAGE_LENGTH ${arg_LENGTH})
  foreach(label IN LISTS arg_CASES)
    set_property(GLOBAL APPEND PROPERTY PLCBURN_IMAGE_VARIANTS_${label} ${variant})
  endforeach()
endfunction()

# plcburn_image_of(<program> <prefix>): the image <program> carries, as
# <prefix>_FILE, <prefix>_NAME, <prefix>_LENGTH and <prefix>_MODEL (the name's
# text before the first "_"): a variant's own, else the tree's built-in image.
# <prefix>_LABELS are the labels of the tests that run a variant:
# image-variant, which the native test preset leaves out, and its name.
function(plcburn_image_of program prefix)
  get_target_property(file ${program} PLCBURN_IMAGE_FILE)
  if(file)
    get_target_property(name ${program} PLCBURN_IMAGE_NAME)
    get_target_property(length ${program} PLCBURN_IMAGE_LENGTH)
    set(labels image-variant ${program})
  else()
    set(file "${PLCBURN_IMAGE_FILE}")
    set(name "${PLCBURN_IMAGE_NAME}")
    set(length ${PLCBURN_IMAGE_LENGTH})
    set(labels "")
  endif()
  string(REGEX REPLACE "_.*" "" model "${name}")
  set(${prefix}_FILE "${file}" PARENT_SCOPE)
  set(${prefix}_NAME "${name}" PARENT_SCOPE)
  set(${prefix}_LENGTH ${length} PARENT_SCOPE)
  set(${prefix}_MODEL ${model} PARENT_SCOPE)
  set(${prefix}_LABELS "${labels}" PARENT_SCOPE)
endfunction()
