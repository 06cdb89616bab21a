add_executable(bench_server ${CMAKE_CURRENT_SOURCE_DIR}/server/bench_server.cpp)
target_link_libraries(bench_server PRIVATE natterly_server natterly_ycht)
set_target_properties(bench_server PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
