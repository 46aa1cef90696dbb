# windows_export_glue(<target> <file.def> <initialize hook> <finalize hook>)
#
# The Windows side of export_library: a DLL named by the .def file's LIBRARY line
# (Orvane.dll, Halvex.dll) whose export table is the .def file as it is, names and
# ordinals, and nothing else; whose entry routine runs the module's hooks around
# DllEntryPoint (platform/windows_entry.cpp); and which imports only system DLLs, the
# GCC, C++ and thread runtimes being linked in.

function(windows_export_glue target def initialize finalize)
    set(platform ${PROJECT_SOURCE_DIR}/platform)

    file(STRINGS ${def} library_line REGEX "^[ \t]*LIBRARY[ \t]+[A-Za-z0-9_]+")
    string(REGEX REPLACE "^[ \t]*LIBRARY[ \t]+([A-Za-z0-9_]+).*" "\\1" module "${library_line}")
    if(NOT module)
        message(FATAL_ERROR "${def} has no LIBRARY line")
    endif()

    # A .def among the sources is handed to the link; with it, GNU ld exports nothing on its
    # own account, and --exclude-all-symbols says so once more.
    target_sources(${target} PRIVATE ${platform}/windows_entry.cpp ${def})
    target_compile_definitions(${target} PRIVATE
        MODULE_INITIALIZE=${initialize} MODULE_FINALIZE=${finalize})
    target_link_options(${target} PRIVATE
        -static -static-libgcc -static-libstdc++
        -Wl,--exclude-all-symbols)
    set_target_properties(${target} PROPERTIES
        OUTPUT_NAME ${module}
        PREFIX ""
        IMPORT_PREFIX "lib"
        IMPORT_SUFFIX ".dll.a")
endfunction()
