# F critical-value tables (included by the top-level CMakeLists.txt).
#
#   ftable_gen                              writes analyse/ftables.cpp
#                                           (ORVANE_BUILD_FTABLE_GEN; needs Boost.Math)
#   test ftables_generated_matches_committed  the committed file is what the
#                                           generator writes, byte for byte
#                                           (ORVANE_BUILD_FTABLE_GEN and ORVANE_BUILD_TESTS)
#   ftables_data_test                       checks of the table data (ORVANE_BUILD_TESTS)
#
# To regenerate after changing tools/ftable_gen.cpp:
#   cmake -B <build> -DORVANE_BUILD_FTABLE_GEN=ON
#   cmake --build <build> --target ftable_gen
#   <build>/ftable_gen analyse/ftables.cpp

if(NOT CMAKE_CROSSCOMPILING AND ORVANE_BUILD_FTABLE_GEN)
    find_package(Boost REQUIRED)

    add_executable(ftable_gen "${PROJECT_SOURCE_DIR}/tools/ftable_gen.cpp")
    target_link_libraries(ftable_gen PRIVATE Boost::headers)
    # Strict C++: in GNU mode Boost.Multiprecision brings in __float128
    # support, which needs libquadmath.
    set_target_properties(ftable_gen PROPERTIES CXX_EXTENSIONS OFF)
    # The multiprecision quantiles are several times slower unoptimised;
    # keep the generator (and the test that runs it) quick in debug builds.
    target_compile_options(ftable_gen PRIVATE $<$<CXX_COMPILER_ID:GNU,Clang,AppleClang>:-O2>)

    if(ORVANE_BUILD_TESTS)
        add_test(NAME ftables_generated_matches_committed
                 COMMAND "${CMAKE_COMMAND}"
                         "-DGENERATOR=$<TARGET_FILE:ftable_gen>"
                         "-DGENERATED=${CMAKE_CURRENT_BINARY_DIR}/ftables_generated.cpp"
                         "-DCOMMITTED=${PROJECT_SOURCE_DIR}/analyse/ftables.cpp"
                         -P "${PROJECT_SOURCE_DIR}/tools/ftables_check.cmake")
        set_tests_properties(ftables_generated_matches_committed PROPERTIES TIMEOUT 600)
    endif()
endif()

if(NOT CMAKE_CROSSCOMPILING AND ORVANE_BUILD_TESTS)
    find_package(GTest REQUIRED)
    include(GoogleTest)
    add_executable(ftables_data_test
        "${PROJECT_SOURCE_DIR}/tests/ftables_data_test.cpp"
        "${PROJECT_SOURCE_DIR}/analyse/ftables.cpp")
    target_include_directories(ftables_data_test PRIVATE "${PROJECT_SOURCE_DIR}/analyse")
    target_link_libraries(ftables_data_test PRIVATE GTest::gtest GTest::gtest_main)
    gtest_discover_tests(ftables_data_test)
endif()
