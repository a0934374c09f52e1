# bench/chooser.sh's program: the chooser's controls hosted in a window of their own. Included
# from bench/CMakeLists.txt.
if(CMAKE_SYSTEM_PROCESSOR STREQUAL "x86_64")
  set(LAYOUT ${CMAKE_CURRENT_LIST_DIR}/bench_form.layout)
  configure_file(${CMAKE_CURRENT_LIST_DIR}/bench.rc.in ${CMAKE_CURRENT_BINARY_DIR}/chooser_bench.rc @ONLY)
  set_source_files_properties(${CMAKE_CURRENT_BINARY_DIR}/chooser_bench.rc PROPERTIES OBJECT_DEPENDS ${LAYOUT})
  add_executable(chooser_bench ${CMAKE_CURRENT_LIST_DIR}/chooser_bench.cpp
                 ${CMAKE_CURRENT_BINARY_DIR}/chooser_bench.rc)
  target_link_libraries(chooser_bench PRIVATE ui)
  target_link_options(chooser_bench PRIVATE -municode)
endif()
