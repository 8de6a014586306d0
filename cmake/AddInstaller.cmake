# add_installer_stub(<target> <source>...)
#
# Builds a stub: Installer.exe without its payload, the installer's code and
# resource script with the given further sources (the file system the
# upgrade works on: the disk, or in a test build the disk with crash points).
# Its executable is Installer.exe in the target's runtime output folder.
function(add_installer_stub target)
    set(rc ${PROJECT_SOURCE_DIR}/resources/Installer.rc)
    add_executable(${target} WIN32 ${rc} ${ARGN})
    target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR}/resources)
    target_link_libraries(${target} PRIVATE installer_code)
    installer_stub_link_options(${target})
    set_source_files_properties(${rc} TARGET_DIRECTORY ${target} PROPERTIES
        OBJECT_DEPENDS "${PROJECT_SOURCE_DIR}/resources/Texts.h;${PROJECT_SOURCE_DIR}/resources/Installer.manifest")
    set_target_properties(${target} PROPERTIES OUTPUT_NAME Installer
                          RUNTIME_OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/${target})
endfunction()

# add_installer(<target>
#     [SETUP_FILES <file>...   | SETUP_DIR <folder>   | SETUP_ARCHIVE <archive>]
#     [PRODUCT_FILES <file>... | PRODUCT_DIR <folder> | PRODUCT_ARCHIVE <archive>]
#     [BRANDING <branding file>]
#     [OUTPUT_NAME <name>]
#     [STUB <stub target>]
#     [OPTIONS <instkit build option>...] [DEPENDS <file>...])
#
# Builds an installer the one way there is: instkit build, onto the stub
# (target installer_stub). It carries a setup archive (resource 130) packed
# from the setup files, a product archive (131) packed from the product
# files, the check values of both (132), and the branding block (129),
# unfilled unless a branding file is given. A part that is given nothing is
# left out of the executable, as the tests of a missing resource need.
# Files may be generator expressions such as $<TARGET_FILE:...>; they are
# copied into a folder of their own, whose files instkit packs in name
# order. STUB names another stub target, as the test builds need. OPTIONS
# go to instkit build as they are (the version, the icon, the signing key),
# DEPENDS names the files they read. The
# executable is <binary dir>/<target>/<OUTPUT_NAME or Installer>.exe, also
# given by the target's property INSTALLER_FILE.
function(add_installer target)
    cmake_parse_arguments(PARSE_ARGV 1 ARG "" "SETUP_DIR;SETUP_ARCHIVE;PRODUCT_DIR;PRODUCT_ARCHIVE;BRANDING;OUTPUT_NAME;STUB"
                          "SETUP_FILES;PRODUCT_FILES;OPTIONS;DEPENDS")
    if(NOT ARG_OUTPUT_NAME)
        set(ARG_OUTPUT_NAME Installer)
    endif()
    if(NOT ARG_STUB)
        set(ARG_STUB installer_stub)
    endif()
    set(work ${CMAKE_CURRENT_BINARY_DIR}/${target}.payload)
    set(output ${CMAKE_CURRENT_BINARY_DIR}/${target}/${ARG_OUTPUT_NAME}.exe)
    set(arguments -o ${output} --stub $<TARGET_FILE:${ARG_STUB}>)
    set(depends ${INSTKIT} ${ARG_STUB})
    set(copy_steps "")

    foreach(part SETUP PRODUCT)
        string(TOLOWER ${part} name)
        if(ARG_${part}_ARCHIVE)
            list(APPEND arguments --${name}-archive ${ARG_${part}_ARCHIVE})
            list(APPEND depends ${ARG_${part}_ARCHIVE})
        elseif(ARG_${part}_DIR)
            file(GLOB dir_files LIST_DIRECTORIES false ${ARG_${part}_DIR}/*)
            list(APPEND arguments --${name} ${ARG_${part}_DIR})
            list(APPEND depends ${dir_files})
        elseif(ARG_${part}_FILES)
            set(folder ${work}/${name})
            list(APPEND copy_steps
                COMMAND ${CMAKE_COMMAND} -E rm -rf ${folder}
                COMMAND ${CMAKE_COMMAND} -E make_directory ${folder}
                COMMAND ${CMAKE_COMMAND} -E copy ${ARG_${part}_FILES} ${folder})
            list(APPEND arguments --${name} ${folder})
            list(APPEND depends ${ARG_${part}_FILES})
        else()
            list(APPEND arguments --no-${name})
        endif()
    endforeach()
    if(ARG_BRANDING)
        list(APPEND arguments --branding ${ARG_BRANDING})
        list(APPEND depends ${ARG_BRANDING})
    endif()

    list(APPEND arguments ${ARG_OPTIONS})
    list(APPEND depends ${ARG_DEPENDS})
    add_custom_command(OUTPUT ${output}
        ${copy_steps}
        COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_CURRENT_BINARY_DIR}/${target}
        COMMAND ${INSTKIT} build ${arguments}
        DEPENDS ${depends}
        COMMENT "Building the installer ${target}" VERBATIM)
    add_custom_target(${target} ALL DEPENDS ${output})
    set_target_properties(${target} PROPERTIES INSTALLER_FILE ${output})
endfunction()
