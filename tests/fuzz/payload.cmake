# The archive reader fed arbitrary archives, and the packer's encoder checked
# against the reader's decoder. The seeds are small packed archives and the
# damaged kinds: a code never defined, cut streams, a missing final zero
# byte, padding after an end code that is not zero, names that leave the
# folder; entries without a clear code first (which decode, each with a new
# dictionary); one entry of strings
# long enough to move the decoder's window; and one of noise between text,
# where the packer clears its dictionary in mid-stream.
add_fuzzer(payload_reader ${CMAKE_CURRENT_LIST_DIR}/PayloadReaderFuzzer.cpp
    SEEDS ${CMAKE_CURRENT_LIST_DIR}/payload-seeds
    LIBS payload framework)
add_fuzzer(lzw_round_trip ${CMAKE_CURRENT_LIST_DIR}/LzwRoundTripFuzzer.cpp
    SEEDS ${CMAKE_CURRENT_LIST_DIR}/lzw-seeds
    LIBS payload framework)
