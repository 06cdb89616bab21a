# Arbitrary texts and formats through the chat log's RTF writer, read back by a small RTF reader.
natterly_add_fuzzer(fuzz_rtfwriter
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/bot/fuzz_rtfwriter.cpp
    LIBS natterly_bot)
