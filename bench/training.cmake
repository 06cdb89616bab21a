# Timing of the training table: load, memory, save and lookups at 1,000 to 100,000 entries.
add_executable(bench_training ${CMAKE_CURRENT_LIST_DIR}/training/bench_training.cpp)
target_link_libraries(bench_training PRIVATE natterly_training)
set_target_properties(bench_training PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)

# Lookups with the index against the plain scan at 1,000 to 1,000,000 entries.
add_executable(bench_lookup ${CMAKE_CURRENT_LIST_DIR}/training/bench_lookup.cpp)
target_link_libraries(bench_lookup PRIVATE natterly_training)
set_target_properties(bench_lookup PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
