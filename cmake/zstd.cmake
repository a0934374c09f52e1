# zstd's reference library from Debian's source package (scripts/fetch-zstd.sh fetches and checks it
# into build/third_party the first time). The Windows trees build its decoder alone, which is all the
# unpacker links; the native tree adds the encoder, with which the unit tests make their archives.
execute_process(COMMAND bash ${PROJECT_SOURCE_DIR}/scripts/fetch-zstd.sh
  OUTPUT_VARIABLE ZSTD_SOURCE OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE zstd_fetched)
if(NOT zstd_fetched EQUAL 0)
  message(FATAL_ERROR "zstd's sources could not be fetched (scripts/fetch-zstd.sh)")
endif()

set(zstd_lib ${ZSTD_SOURCE}/lib)
set(zstd_sources
  ${zstd_lib}/common/debug.c ${zstd_lib}/common/entropy_common.c ${zstd_lib}/common/error_private.c
  ${zstd_lib}/common/fse_decompress.c ${zstd_lib}/common/xxhash.c ${zstd_lib}/common/zstd_common.c
  ${zstd_lib}/decompress/huf_decompress.c ${zstd_lib}/decompress/zstd_ddict.c
  ${zstd_lib}/decompress/zstd_decompress.c ${zstd_lib}/decompress/zstd_decompress_block.c)
if(NOT WIN32)
  file(GLOB zstd_encoder ${zstd_lib}/compress/*.c)
  list(APPEND zstd_sources ${zstd_encoder})
endif()
add_library(zstd STATIC ${zstd_sources})
# One C decoder in every tree (no assembly, no old formats, no threads, no trace hooks).
target_compile_definitions(zstd PRIVATE ZSTD_DISABLE_ASM ZSTD_LEGACY_SUPPORT=0 ZSTD_TRACE=0)
# Optimised for speed, not size like the rest: decoding is most of an install's work, and at -Os the
# decoder runs at about half its speed for some 30 KB less in setup.dat (whose size has no goal).
target_compile_options(zstd PRIVATE -O2)
target_include_directories(zstd SYSTEM INTERFACE ${zstd_lib})
set_target_properties(zstd PROPERTIES C_STANDARD 99 POSITION_INDEPENDENT_CODE OFF)
