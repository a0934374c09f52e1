# The product's name and version, and a version resource for each program a kit ships, so that
# Windows' file properties (and security products) say what the file is. The version's one home is
# setup.exe's manifest: every resource takes it from there.
set(PRODUCT_NAME "Melovar")
set(setup_manifest ${PROJECT_SOURCE_DIR}/src/setup/res/setup.manifest)
set_property(DIRECTORY ${PROJECT_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${setup_manifest})
file(READ ${setup_manifest} manifest)
if(NOT manifest MATCHES "<assemblyIdentity[^>]* version=\"([0-9]+)\\.([0-9]+)\\.([0-9]+)\\.([0-9]+)\"")
  message(FATAL_ERROR "${setup_manifest}: no version in its first assemblyIdentity")
endif()
set(PRODUCT_VERSION "${CMAKE_MATCH_1}.${CMAKE_MATCH_2}.${CMAKE_MATCH_3}.${CMAKE_MATCH_4}")
set(PRODUCT_VERSION_COMMAS "${CMAKE_MATCH_1},${CMAKE_MATCH_2},${CMAKE_MATCH_3},${CMAKE_MATCH_4}")
set(PRODUCT_RELEASE "${CMAKE_MATCH_1}.${CMAKE_MATCH_2}")  # as the window's heading names it

# Gives the program a version resource in Czech: its description (UTF-8) and the name it is shipped as.
function(add_version_resource target description original_name)
  set(FILE_DESCRIPTION "${description}")
  set(ORIGINAL_FILENAME "${original_name}")
  get_filename_component(INTERNAL_NAME "${original_name}" NAME_WE)
  set(rc ${CMAKE_CURRENT_BINARY_DIR}/${target}_version.rc)
  configure_file(${PROJECT_SOURCE_DIR}/cmake/version.rc.in ${rc} @ONLY)
  target_sources(${target} PRIVATE ${rc})
endfunction()
