# Opening and filtering of the training dialogs at 100,000 entries, and suggestions per row.
add_executable(bench_dialogs ${CMAKE_CURRENT_LIST_DIR}/dialogs/bench_dialogs.cpp)
target_link_libraries(bench_dialogs PRIVATE natterly_dialogs)
set_target_properties(bench_dialogs PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
