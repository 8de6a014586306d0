add_fuzzer(temp_dir_access_fuzzer ${CMAKE_CURRENT_LIST_DIR}/TempDirAccessFuzzer.cpp
    SEEDS ${CMAKE_CURRENT_LIST_DIR}/temp_dir_seeds
    LIBS app_portable framework)
