add_executable(bench_server ${CMAKE_CURRENT_SOURCE_DIR}/server/bench_server.cpp)
target_link_libraries(bench_server PRIVATE natterly_server natterly_ycht)
set_target_properties(bench_server PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)

# Attacks on ychtd at full size (a child process) while a good pair of members chats on:
# memory, CPU, descriptors, log volume and the pair's lost messages per attack.
add_executable(bench_attack ${CMAKE_CURRENT_SOURCE_DIR}/server/bench_attack.cpp)
target_link_libraries(bench_attack PRIVATE natterly_chat natterly_ycht natterly_testsupport)
target_compile_definitions(bench_attack PRIVATE YCHTD_PATH="$<TARGET_FILE:ychtd>")
add_dependencies(bench_attack ychtd)
set_target_properties(bench_attack PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
