natterly_add_fuzzer(fuzz_login SOURCES ycht/fuzz_login.cpp LIBS natterly_ycht)
