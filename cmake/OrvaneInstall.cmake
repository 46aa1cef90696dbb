# The installed layout (cmake --install <build> [--prefix <dir>]):
#
#   bin/oa                                  the host program (host/CMakeLists.txt)
#   lib/orvane/liborvane.so, libhalvex.so   the two libraries, where oa looks first
#                                           (<its folder>/../lib/orvane/)
#   include/orvane.h, include/halvex.h      the exported names and pointer types
#   lib/cmake/Orvane/                       the CMake package: find_package(Orvane)
#   lib/pkgconfig/orvane.pc                 the same for pkg-config
#   share/doc/orvane/                       README.md and the guides
#   share/doc/orvane/examples/              the example experiment and the consumer host
#
# The libraries' folder is fixed relative to bin/ (oa finds it from its own path), so it is not
# taken from GNUInstallDirs' LIBDIR, which may be a multiarch folder. On Windows the DLLs go
# beside the program, where LoadLibrary looks first, and the import libraries to lib/.

include(CMakePackageConfigHelpers)

set(ORVANE_INSTALL_BINDIR bin)
set(ORVANE_INSTALL_LIBRARYDIR lib/orvane)
set(ORVANE_INSTALL_INCLUDEDIR include)
set(ORVANE_INSTALL_CMAKEDIR lib/cmake/Orvane)
set(ORVANE_INSTALL_PKGCONFIGDIR lib/pkgconfig)
set(ORVANE_INSTALL_DOCDIR share/doc/orvane)
if(WIN32)
    set(ORVANE_INSTALL_LIBRARYDIR ${ORVANE_INSTALL_BINDIR})
endif()

install(TARGETS orvane halvex
    LIBRARY DESTINATION ${ORVANE_INSTALL_LIBRARYDIR}
    RUNTIME DESTINATION ${ORVANE_INSTALL_BINDIR}
    ARCHIVE DESTINATION lib)
install(FILES include/orvane.h include/halvex.h DESTINATION ${ORVANE_INSTALL_INCLUDEDIR})

file(GLOB guides CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/docs/*.md)
install(FILES README.md ${guides} DESTINATION ${ORVANE_INSTALL_DOCDIR})
install(FILES examples/bonding.toml examples/bonding-results.csv examples/dynamic.toml examples/dynamic-results.csv
    DESTINATION ${ORVANE_INSTALL_DOCDIR}/examples)
if(NOT WIN32)
    # The consumer host loads the libraries with dlopen.
    install(FILES examples/consumer/CMakeLists.txt examples/consumer/consumer.cpp
        DESTINATION ${ORVANE_INSTALL_DOCDIR}/examples/consumer)
endif()

# The file names the package hands to a host, as the build names them.
foreach(library orvane halvex)
    get_target_property(prefix ${library} PREFIX)
    get_target_property(name ${library} OUTPUT_NAME)
    string(TOUPPER ${library} upper)
    set(ORVANE_${upper}_FILE ${prefix}${name}${CMAKE_SHARED_LIBRARY_SUFFIX})
endforeach()

configure_package_config_file(cmake/OrvaneConfig.cmake.in
    ${PROJECT_BINARY_DIR}/package/OrvaneConfig.cmake
    INSTALL_DESTINATION ${ORVANE_INSTALL_CMAKEDIR}
    PATH_VARS ORVANE_INSTALL_INCLUDEDIR ORVANE_INSTALL_LIBRARYDIR)
write_basic_package_version_file(${PROJECT_BINARY_DIR}/package/OrvaneConfigVersion.cmake
    VERSION ${PROJECT_VERSION}
    COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/package/OrvaneConfig.cmake
              ${PROJECT_BINARY_DIR}/package/OrvaneConfigVersion.cmake
    DESTINATION ${ORVANE_INSTALL_CMAKEDIR})

configure_file(cmake/orvane.pc.in ${PROJECT_BINARY_DIR}/package/orvane.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/package/orvane.pc DESTINATION ${ORVANE_INSTALL_PKGCONFIGDIR})
