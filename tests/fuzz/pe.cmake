# The PE image reader behind instkit list, extract and verify, with the
# resource section writer of instkit build checked against it. The seeds
# are small images: a stub with a dialog and a manifest, an installer
# built on it, the same cut short, and one built with a version, an icon
# and no archives, signed.
add_fuzzer(pe_reader ${CMAKE_CURRENT_LIST_DIR}/PeReaderFuzzer.cpp
    SEEDS ${CMAKE_CURRENT_LIST_DIR}/pe-seeds
    LIBS pe_image)
target_compile_options(pe_image PRIVATE ${sanitizers})
