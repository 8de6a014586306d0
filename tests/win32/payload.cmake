# WritePayloadResource against the test program's own DataFile resources,
# and extraction of the written archive through the Windows file backend.
# One program (every Wine process is slow under emulation): its branding
# block is filled with a file of 43 bytes; the unfilled, empty and over-long
# blocks take the same FindBrandingFile path that the host tests cover. Its
# check values (132) match its product archive; it carries no setup archive,
# whose value is thus never compared.
set(payload_fixtures ${CMAKE_CURRENT_BINARY_DIR}/payload-fixtures)
add_custom_command(
    OUTPUT ${payload_fixtures}/branded.block ${payload_fixtures}/product.archive ${payload_fixtures}/payload.check
    COMMAND ${CMAKE_COMMAND} -E make_directory ${payload_fixtures}
    COMMAND python3 ${CMAKE_CURRENT_SOURCE_DIR}/PayloadFixtures.py ${payload_fixtures}
    COMMAND ${INSTKIT} pack ${payload_fixtures}/product.archive
            ${payload_fixtures}/MailWarden.exe ${payload_fixtures}/readme.txt
    COMMAND ${INSTKIT} payload-check ${payload_fixtures}/payload.check ${payload_fixtures}/readme.txt
            ${payload_fixtures}/product.archive
    DEPENDS ${INSTKIT} ${CMAKE_CURRENT_SOURCE_DIR}/PayloadFixtures.py
    COMMENT "Payload test resources" VERBATIM)
set(payload_rc ${payload_fixtures}/PayloadResourceTest.rc)
file(GENERATE OUTPUT ${payload_rc} CONTENT
    "129 DataFile \"${payload_fixtures}/branded.block\"\n131 DataFile \"${payload_fixtures}/product.archive\"\n132 DataFile \"${payload_fixtures}/payload.check\"\n")
set_source_files_properties(${payload_rc} PROPERTIES
    OBJECT_DEPENDS "${payload_fixtures}/branded.block;${payload_fixtures}/product.archive;${payload_fixtures}/payload.check")

add_win32_test(PayloadResourceTest
    SOURCES PayloadResourceTest.cpp ${payload_rc}
    LIBS payload framework
    WINDOWS_VERSION winxp)
