add_executable(bench_chat chat/bench_chat.cpp)
target_link_libraries(bench_chat PRIVATE natterly_chat)
set_target_properties(bench_chat PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
