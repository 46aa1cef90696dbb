# Runs the F-table generator and compares its output with the committed file.
#
#   cmake -DGENERATOR=<ftable_gen> -DGENERATED=<output path>
#         -DCOMMITTED=<analyse/ftables.cpp> -P ftables_check.cmake

foreach(var GENERATOR GENERATED COMMITTED)
    if(NOT DEFINED ${var})
        message(FATAL_ERROR "ftables_check: ${var} is not set")
    endif()
endforeach()

file(REMOVE "${GENERATED}")
execute_process(COMMAND "${GENERATOR}" "${GENERATED}" RESULT_VARIABLE gen_result)
if(NOT gen_result EQUAL 0)
    message(FATAL_ERROR "ftable_gen failed (${gen_result})")
endif()

execute_process(COMMAND "${CMAKE_COMMAND}" -E compare_files "${GENERATED}" "${COMMITTED}"
                RESULT_VARIABLE cmp_result)
if(NOT cmp_result EQUAL 0)
    message(FATAL_ERROR "${COMMITTED} differs from the generator's output ${GENERATED}; "
                        "regenerate it with: ftable_gen ${COMMITTED}")
endif()
message(STATUS "${COMMITTED} matches the generator's output")
