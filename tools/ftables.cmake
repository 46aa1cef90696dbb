# F critical-value tables.
#
#   ftable_gen                              writes analyse/ftables.cpp
#   test ftables_generated_matches_committed  the committed file is what the
#                                           generator writes, byte for byte
#   ftables_data_test                       checks of the table data
#
# To regenerate after changing tools/ftable_gen.cpp:
#   cmake --build <build> --target ftable_gen
#   <build>/ftable_gen analyse/ftables.cpp

if(NOT DEFINED HALVEX_SOURCE_ROOT)
    get_filename_component(HALVEX_SOURCE_ROOT "${CMAKE_CURRENT_LIST_DIR}/.." ABSOLUTE)
endif()

if(NOT CMAKE_CROSSCOMPILING)
    find_package(Boost REQUIRED)

    add_executable(ftable_gen "${HALVEX_SOURCE_ROOT}/tools/ftable_gen.cpp")
    target_link_libraries(ftable_gen PRIVATE Boost::headers)
    # Strict C++: in GNU mode Boost.Multiprecision brings in __float128
    # support, which needs libquadmath.
    set_target_properties(ftable_gen PROPERTIES CXX_EXTENSIONS OFF)
    # The multiprecision quantiles are several times slower unoptimised;
    # keep the generator (and the test that runs it) quick in debug builds.
    target_compile_options(ftable_gen PRIVATE $<$<CXX_COMPILER_ID:GNU,Clang,AppleClang>:-O2>)

    add_test(NAME ftables_generated_matches_committed
             COMMAND "${CMAKE_COMMAND}"
                     "-DGENERATOR=$<TARGET_FILE:ftable_gen>"
                     "-DGENERATED=${CMAKE_CURRENT_BINARY_DIR}/ftables_generated.cpp"
                     "-DCOMMITTED=${HALVEX_SOURCE_ROOT}/analyse/ftables.cpp"
                     -P "${HALVEX_SOURCE_ROOT}/tools/ftables_check.cmake")
    set_tests_properties(ftables_generated_matches_committed PROPERTIES TIMEOUT 600)

    find_package(GTest REQUIRED)
    include(GoogleTest)
    add_executable(ftables_data_test
        "${HALVEX_SOURCE_ROOT}/tests/ftables_data_test.cpp"
        "${HALVEX_SOURCE_ROOT}/analyse/ftables.cpp")
    target_include_directories(ftables_data_test PRIVATE "${HALVEX_SOURCE_ROOT}/analyse")
    target_link_libraries(ftables_data_test PRIVATE GTest::gtest GTest::gtest_main)
    gtest_discover_tests(ftables_data_test)
endif()
