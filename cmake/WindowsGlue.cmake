# windows_export_glue(<target> <file.def> <initialize hook> <finalize hook>)
#
# The Windows side of export_library: a DLL named by the .def file's LIBRARY line
# (Orvane.dll, Halvex.dll) whose export table is the .def file as it is, names and
# ordinals, and nothing else; whose entry routine runs the module's hooks around
# DllEntryPoint (platform/windows_entry.cpp); which carries a version resource with the
# project version (platform/version.rc); and which imports only system DLLs, the GCC, C++
# and thread runtimes being linked in.

function(windows_export_glue target def initialize finalize)
    set(platform ${PROJECT_SOURCE_DIR}/platform)

    file(STRINGS ${def} library_line REGEX "^[ \t]*LIBRARY[ \t]+[A-Za-z0-9_]+")
    string(REGEX REPLACE "^[ \t]*LIBRARY[ \t]+([A-Za-z0-9_]+).*" "\\1" module "${library_line}")
    if(NOT module)
        message(FATAL_ERROR "${def} has no LIBRARY line")
    endif()

    # A .def among the sources is handed to the link; with it, GNU ld exports nothing on its
    # own account, and --exclude-all-symbols says so once more.
    target_sources(${target} PRIVATE ${platform}/windows_entry.cpp ${def} ${platform}/version.rc)
    target_compile_definitions(${target} PRIVATE
        MODULE_INITIALIZE=${initialize} MODULE_FINALIZE=${finalize})

    # The version resource (platform/version.rc): the module's name and the project version.
    if(module STREQUAL "Orvane")
        set(description "Orvane orthogonal-array design library")
    else()
        set(description "${module} F-table significance library")
    endif()
    target_compile_definitions(${target} PRIVATE
        $<$<COMPILE_LANGUAGE:RC>:MODULE_NAME=${module}>
        "$<$<COMPILE_LANGUAGE:RC>:MODULE_DESCRIPTION=${description}>"
        $<$<COMPILE_LANGUAGE:RC>:VERSION_MAJOR=${PROJECT_VERSION_MAJOR}>
        $<$<COMPILE_LANGUAGE:RC>:VERSION_MINOR=${PROJECT_VERSION_MINOR}>
        $<$<COMPILE_LANGUAGE:RC>:VERSION_PATCH=${PROJECT_VERSION_PATCH}>)
    target_link_options(${target} PRIVATE
        -static -static-libgcc -static-libstdc++
        -Wl,--exclude-all-symbols)
    set_target_properties(${target} PROPERTIES
        OUTPUT_NAME ${module}
        PREFIX ""
        IMPORT_PREFIX "lib"
        IMPORT_SUFFIX ".dll.a")
endfunction()

# windows_host_packages()
#
# The oa program's libraries for a MinGW-w64 build: CLI11, toml++, fmt, nlohmann-json and
# Boost.Math as Debian installs them for the build machine, used through their headers alone
# (fmt in its header-only mode), under the imported target names their packages give on Linux.
# Only those five folders of /usr/include are put on the include path, through a folder of links in the
# build tree: the rest of /usr/include belongs to the build machine's C library.
# ORVANE_HOST_HEADERS names another folder that holds them.
function(windows_host_packages)
    set(ORVANE_HOST_HEADERS /usr/include CACHE PATH "Where CLI/, toml++/, fmt/, nlohmann/ and boost/ are, for a Windows oa")
    set(links ${CMAKE_BINARY_DIR}/host-headers)
    file(MAKE_DIRECTORY ${links})
    foreach(dir CLI toml++ fmt nlohmann boost)
        if(NOT EXISTS ${ORVANE_HOST_HEADERS}/${dir})
            message(FATAL_ERROR "${ORVANE_HOST_HEADERS}/${dir} not found: the Windows oa needs the headers of "
                                "libcli11-dev, libtomlplusplus-dev, libfmt-dev, nlohmann-json3-dev and libboost-dev")
        endif()
        if(NOT EXISTS ${links}/${dir})
            file(CREATE_LINK ${ORVANE_HOST_HEADERS}/${dir} ${links}/${dir} SYMBOLIC)
        endif()
    endforeach()
    foreach(name CLI11::CLI11 tomlplusplus::tomlplusplus fmt::fmt nlohmann_json::nlohmann_json Boost::headers)
        if(NOT TARGET ${name})
            add_library(${name} INTERFACE IMPORTED GLOBAL)
            set_target_properties(${name} PROPERTIES INTERFACE_INCLUDE_DIRECTORIES ${links})
        endif()
    endforeach()
    set_target_properties(fmt::fmt PROPERTIES INTERFACE_COMPILE_DEFINITIONS FMT_HEADER_ONLY=1)
endfunction()
