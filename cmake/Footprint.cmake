# Everything that links into Installer.exe is built small: no exceptions, no
# RTTI, no unwind tables, no C++ runtime library. The flags stand here once.
# kernel32's functions are called through the import library's jump (a
# direct call) rather than through the import address (an indirect one):
# that is one base relocation for each function instead of one for each
# call, 0.25 KB of the stub.
if(WIN32)
    add_compile_definitions(WIN32_LEAN_AND_MEAN _WIN32_WINNT=0x0400 WINVER=0x0400 WINBASEAPI=)
    add_compile_options(
        $<$<COMPILE_LANGUAGE:CXX>:-fno-exceptions>
        $<$<COMPILE_LANGUAGE:CXX>:-fno-rtti>
        $<$<COMPILE_LANGUAGE:CXX>:-fno-threadsafe-statics>
        $<$<COMPILE_LANGUAGE:CXX>:-fcheck-new>
        -fno-asynchronous-unwind-tables -fomit-frame-pointer
        -ffunction-sections -fdata-sections
        -flto -ffat-lto-objects
        -Wall)
    set(CMAKE_CXX_FLAGS_MINSIZEREL "-Os -DNDEBUG")
    set(CMAKE_C_FLAGS_MINSIZEREL "-Os -DNDEBUG")
endif()

# Link options of a Windows GUI program that runs on Windows 95 and NT 4.0:
# subsystem version 4.0, stripped, unused sections dropped, linked by the C
# driver so that no part of the C++ library can slip in.
function(installer_link_options target)
    set_target_properties(${target} PROPERTIES LINKER_LANGUAGE C WIN32_EXECUTABLE ON)
    target_link_options(${target} PRIVATE
        -mwindows -static-libgcc
        -Wl,--gc-sections
        -Wl,--major-subsystem-version,4 -Wl,--minor-subsystem-version,0
        -Wl,--major-os-version,4 -Wl,--minor-os-version,0
        $<$<NOT:$<CONFIG:Debug>>:-s>)
endfunction()

# The installer itself goes further: no C runtime at all. Its own entry point,
# heap and C functions (framework/installer_runtime) stand in, it imports
# from kernel32, user32 and advapi32 alone (not the shell, whose DLLs would
# load into the elevated process). It is marked for data execution
# prevention and address space layout randomisation (NX_COMPAT,
# DYNAMIC_BASE) and carries its base relocations, so that Windows may load
# it anywhere; Windows 95 and NT 4.0 read neither mark and load it at its
# base. The linker puts the relocations after the resource section;
# instkit build moves them whole as it grows that section.
# Its time stamp is zero, so that the same sources give the same stub.
function(installer_stub_link_options target)
    installer_link_options(${target})
    target_link_libraries(${target} PRIVATE installer_runtime kernel32 user32 advapi32 gcc)
    target_link_options(${target} PRIVATE -nostdlib -Wl,--dynamicbase -Wl,--nxcompat -Wl,--enable-reloc-section
                        -Wl,--no-insert-timestamp)
    # Optimised as one unit at the link, the installer is about 4 KB smaller.
    # The objects also carry ordinary code, for the Windows tests, which are
    # linked without this.
    target_link_options(${target} PRIVATE -flto)
endfunction()
