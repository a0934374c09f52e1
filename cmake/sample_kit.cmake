# The sample kit, made by the kit builder from the repository's sample product with this tree's two
# programs: build/<tree>/sample-kit, its archive compressed with zstd. The end-to-end tests and the
# run command install it; the tests install its gzip twin, build/<tree>/sample-kit-gzip, too.
set(SAMPLE_KIT ${CMAKE_BINARY_DIR}/sample-kit)
set(SAMPLE_PRODUCT ${PROJECT_SOURCE_DIR}/sample)
file(GLOB_RECURSE sample_files CONFIGURE_DEPENDS ${SAMPLE_PRODUCT}/*)
add_custom_command(OUTPUT ${SAMPLE_KIT}/setup.exe ${SAMPLE_KIT}/setup.dat ${SAMPLE_KIT}/data.dat
  COMMAND ${CMAKE_COMMAND} -E env SETUP_EXE=$<TARGET_FILE:setup> SETUP_DAT=$<TARGET_FILE:unpacker>
          bash ${PROJECT_SOURCE_DIR}/scripts/make-kit.sh ${SAMPLE_PRODUCT} ${SAMPLE_KIT}
  # The check's rules are the unpacker's core, on which the unpacker depends already.
  DEPENDS setup unpacker ${sample_files} ${PROJECT_SOURCE_DIR}/scripts/make-kit.sh
          ${PROJECT_SOURCE_DIR}/tools/kit_check.cpp
  VERBATIM)
set(SAMPLE_KIT_GZIP ${CMAKE_BINARY_DIR}/sample-kit-gzip)
add_custom_command(OUTPUT ${SAMPLE_KIT_GZIP}/data.dat
  COMMAND ${CMAKE_COMMAND} -E env SETUP_EXE=$<TARGET_FILE:setup> SETUP_DAT=$<TARGET_FILE:unpacker>
          bash ${PROJECT_SOURCE_DIR}/scripts/make-kit.sh --gzip ${SAMPLE_PRODUCT} ${SAMPLE_KIT_GZIP}
  DEPENDS ${SAMPLE_KIT}/data.dat
  VERBATIM)
add_custom_target(sample_kit ALL DEPENDS ${SAMPLE_KIT}/data.dat ${SAMPLE_KIT_GZIP}/data.dat)
