natterly_add_fuzzer(fuzz_arrivals SOURCES chat/fuzz_arrivals.cpp LIBS natterly_chat natterly_testsupport)
natterly_add_fuzzer(fuzz_login SOURCES chat/fuzz_login.cpp LIBS natterly_chat)
