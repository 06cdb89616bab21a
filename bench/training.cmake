# Timing of the training table: load, memory, save and lookups at 1,000 to 100,000 entries.
add_executable(bench_training ${CMAKE_CURRENT_LIST_DIR}/training/bench_training.cpp)
target_link_libraries(bench_training PRIVATE natterly_training)
set_target_properties(bench_training PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)

# Lookups with the index against the plain scan at 1,000 to 1,000,000 entries.
add_executable(bench_lookup ${CMAKE_CURRENT_LIST_DIR}/training/bench_lookup.cpp)
target_link_libraries(bench_lookup PRIVATE natterly_training)
set_target_properties(bench_lookup PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)

# The load of 100,000 and 1,000,000 entries against a QCollator stable sort, with peak and
# kept memory.
add_executable(bench_load ${CMAKE_CURRENT_LIST_DIR}/training/bench_load.cpp)
target_link_libraries(bench_load PRIVATE natterly_training)
set_target_properties(bench_load PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)

# The headless bot's start-up with 100,000 entries, sorted and in random order.
if(TARGET natterly)
    add_executable(bench_startup ${CMAKE_CURRENT_LIST_DIR}/training/bench_startup.cpp)
    target_link_libraries(bench_startup PRIVATE natterly_training)
    target_compile_definitions(bench_startup PRIVATE NATTERLY_PROGRAM="$<TARGET_FILE:natterly>")
    add_dependencies(bench_startup natterly)
    set_target_properties(bench_startup PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
endif()

# The impact of one change on the answers of 10,000 known messages at 100,000 entries, against
# a plain scan of the known messages.
add_executable(bench_impact ${CMAKE_CURRENT_LIST_DIR}/training/bench_impact.cpp)
target_link_libraries(bench_impact PRIVATE natterly_training)
set_target_properties(bench_impact PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
