# Read by cpack before it packs (CPACK_PROJECT_CONFIG_FILE). A .deb installs
# under /usr, and the station's files name the paths of the build's prefix, so
# a build configured for another prefix cannot make one.
if(CPACK_GENERATOR STREQUAL "DEB" AND NOT CPACK_PACKAGING_INSTALL_PREFIX STREQUAL "/usr")
  message(FATAL_ERROR "the .debs install under /usr, but this build was configured for "
                      "${CPACK_PACKAGING_INSTALL_PREFIX}: make them with "
                      "`cmake --workflow --preset package`")
endif()
