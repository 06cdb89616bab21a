# The chat log view with one long line without blanks, uncut and as the main window cuts it.
add_executable(bench_chatview ${CMAKE_CURRENT_LIST_DIR}/window/bench_chatview.cpp)
target_link_libraries(bench_chatview PRIVATE natterly_window)
set_target_properties(bench_chatview PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
