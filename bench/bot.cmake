# The chat log at its line limit: memory, fill, trimming and RTF times; tag stripping of
# hostile room messages.
add_executable(bench_chatlog ${CMAKE_CURRENT_LIST_DIR}/bot/bench_chatlog.cpp)
target_link_libraries(bench_chatlog PRIVATE natterly_bot)
set_target_properties(bench_chatlog PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)

# The bot's answers to private messages through the local chat server, from a table of 100,000
# trained entries, timed against the loopback round trip.
add_executable(bench_pmroad ${CMAKE_CURRENT_LIST_DIR}/bot/bench_pmroad.cpp)
target_link_libraries(bench_pmroad
    PRIVATE natterly_bot natterly_server natterly_chat natterly_training)
set_target_properties(bench_pmroad PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)

# The headless bot left running against the local chat server at its flood limit, with simulated
# chatters and clients flooding it with private messages; optionally the server restarts.
add_executable(bench_soak ${CMAKE_CURRENT_LIST_DIR}/bot/bench_soak.cpp)
target_link_libraries(bench_soak
    PRIVATE natterly_bot natterly_server natterly_chat natterly_training)
set_target_properties(bench_soak PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)

# Attacks on the headless bot (a child process) by hostile chatters on ychtd and by a hostile
# chat server: the bot's CPU, peak memory and disk growth per attack, and whether a normal
# user was answered.
add_executable(bench_botattack ${CMAKE_CURRENT_LIST_DIR}/bot/bench_botattack.cpp)
target_link_libraries(bench_botattack PRIVATE natterly_chat natterly_ycht natterly_testsupport)
target_compile_definitions(bench_botattack
    PRIVATE NATTERLY_PATH="$<TARGET_FILE:natterly>" YCHTD_PATH="$<TARGET_FILE:ychtd>")
add_dependencies(bench_botattack natterly ychtd)
set_target_properties(bench_botattack PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)

# The headless bot and the local chat server as programs of their own, clients in the benchmark:
# private messages answered a second and the bot's CPU time per answer.
add_executable(bench_headlessroad ${CMAKE_CURRENT_LIST_DIR}/bot/bench_headlessroad.cpp)
target_link_libraries(bench_headlessroad PRIVATE natterly_chat natterly_settings natterly_training)
set_target_properties(bench_headlessroad
    PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
add_dependencies(bench_headlessroad natterly ychtd)
