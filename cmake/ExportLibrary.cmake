# export_library(<target> DEF <file.def> OUTPUT_NAME <name> INITIALIZE <hook> FINALIZE <hook>
#                OBJECTS <object library>)
#
# Builds one of the two shared libraries from its module's object library and the loader
# glue, with exactly the exports of its module-definition file. The .def file is the one
# export table: on Windows the link reads it as it is; on ELF systems the placeholders,
# the version script and the renaming step are all derived from it.

find_package(Python3 REQUIRED COMPONENTS Interpreter)

set(EXPORT_RENAMER ${CMAKE_CURRENT_LIST_DIR}/../tools/elf_export_rename.py)

function(export_library target)
    cmake_parse_arguments(ARG "" "DEF;OUTPUT_NAME;INITIALIZE;FINALIZE;OBJECTS" "" ${ARGN})
    set(platform ${PROJECT_SOURCE_DIR}/platform)

    add_library(${target} SHARED
        $<TARGET_OBJECTS:${ARG_OBJECTS}>
        ${platform}/dll_entry.cpp)
    target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR}/include ${platform})
    set_target_properties(${target} PROPERTIES OUTPUT_NAME ${ARG_OUTPUT_NAME} PREFIX "")
    # The ELF glue is derived from the .def at configure time: a changed .def reconfigures.
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${ARG_DEF})

    if(WIN32)
        include(${CMAKE_CURRENT_FUNCTION_LIST_DIR}/WindowsGlue.cmake)
        windows_export_glue(${target} ${ARG_DEF} ${ARG_INITIALIZE} ${ARG_FINALIZE})
        return()
    endif()

    # ELF: placeholders of the exported names' length, renamed after the link.
    set(glue ${CMAKE_CURRENT_BINARY_DIR}/${target}_exports)
    execute_process(
        COMMAND ${Python3_EXECUTABLE} ${EXPORT_RENAMER} glue ${ARG_DEF} ${glue}
        RESULT_VARIABLE failed)
    if(failed)
        message(FATAL_ERROR "cannot derive the export glue from ${ARG_DEF}")
    endif()
    # The project version, recorded in the file (no versioned file name or SONAME links: the
    # tests and hosts load the library by its plain name).
    string(SUBSTRING ${target} 0 1 initial)
    string(SUBSTRING ${target} 1 -1 rest)
    string(TOUPPER ${initial} initial)
    set(LIBRARY_DISPLAY_NAME ${initial}${rest})
    set(LIBRARY_FILE_NAME ${ARG_OUTPUT_NAME})
    configure_file(${CMAKE_CURRENT_FUNCTION_LIST_DIR}/library_version.cpp.in ${glue}_version.cpp @ONLY)
    target_sources(${target} PRIVATE ${platform}/elf_start.cpp ${glue}_version.cpp)
    target_compile_definitions(${target} PRIVATE
        MODULE_INITIALIZE=${ARG_INITIALIZE} MODULE_FINALIZE=${ARG_FINALIZE})
    target_link_libraries(${target} PRIVATE ${CMAKE_DL_LIBS})
    target_link_options(${target} PRIVATE
        -Wl,--hash-style=sysv
        -Wl,--version-script=${glue}.map
        ${glue}.ld)
    set_target_properties(${target} PROPERTIES
        PREFIX "lib" LINK_DEPENDS "${glue}.map;${glue}.ld")
    add_custom_command(TARGET ${target} POST_BUILD
        COMMAND ${Python3_EXECUTABLE} ${EXPORT_RENAMER} rename ${ARG_DEF} $<TARGET_FILE:${target}>
        COMMENT "Giving ${target} its exported names"
        VERBATIM)
endfunction()
