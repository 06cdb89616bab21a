# Arbitrary Data.xml contents through the training table's load, lookups and save.
natterly_add_fuzzer(fuzz_training_load
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/training/fuzz_training_load.cpp
    LIBS natterly_training)

# Arbitrary messages, keys and edits through the lookup index and the plain scan, which must
# give the same answers.
natterly_add_fuzzer(fuzz_searchindex
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/training/fuzz_searchindex.cpp
    LIBS natterly_training)
