# The framework as a CMake package. Another project gets the same four
# targets either way:
#
#   find_package(Zevrin 1.0 CONFIG REQUIRED)     # an installed prefix
#   add_subdirectory(path/to/zevrin zevrin)      # this tree
#
#   target_link_libraries(hello PRIVATE Zevrin::framework)
#
# Installed, the public headers keep their layer folders under
# include/zevrin (so "framework/TWindow.h" is included as in this tree),
# the libraries are libzevrin-<layer>.a and the package files live in
# lib/cmake/Zevrin. All of it is the "development" install component.

include(CMakePackageConfigHelpers)

set(ZEVRIN_PACKAGE_LIBRARIES foundation imaging platform framework)
set(ZEVRIN_INSTALL_INCLUDEDIR ${CMAKE_INSTALL_INCLUDEDIR}/zevrin)
set(ZEVRIN_INSTALL_CMAKEDIR ${CMAKE_INSTALL_LIBDIR}/cmake/Zevrin)

foreach(library IN LISTS ZEVRIN_PACKAGE_LIBRARIES)
    add_library(Zevrin::${library} ALIAS ${library})
    # The layer names alone would clash in a shared library directory.
    set_target_properties(${library} PROPERTIES OUTPUT_NAME zevrin-${library})
endforeach()

install(TARGETS ${ZEVRIN_PACKAGE_LIBRARIES} EXPORT ZevrinTargets
    ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT development
    INCLUDES DESTINATION ${ZEVRIN_INSTALL_INCLUDEDIR})

# The public headers: every header of a layer but the internal ones (detail/
# folders, *Private.h, and the platform's machinery in display/ and text/),
# the same rule the header checks of scripts/check-style.sh apply.
foreach(library IN LISTS ZEVRIN_PACKAGE_LIBRARIES)
    install(DIRECTORY ${ZEVRIN_ROOT}/${library}/
        DESTINATION ${ZEVRIN_INSTALL_INCLUDEDIR}/${library}
        COMPONENT development
        FILES_MATCHING PATTERN "*.h"
        PATTERN "detail" EXCLUDE
        PATTERN "*Private.h" EXCLUDE
        REGEX "/platform/(display|text)$" EXCLUDE)
endforeach()

# The outside libraries the platform links, found again for the package's
# users by ZevrinConfig.cmake. Xlib is optional in the build.
get_target_property(_zevrin_platform_links platform INTERFACE_LINK_LIBRARIES)
if("${_zevrin_platform_links}" MATCHES "X11::X11")
    set(ZEVRIN_FIND_X11 "find_dependency(X11)")
else()
    set(ZEVRIN_FIND_X11 "")
endif()

install(EXPORT ZevrinTargets
    NAMESPACE Zevrin::
    DESTINATION ${ZEVRIN_INSTALL_CMAKEDIR}
    COMPONENT development)
configure_package_config_file(${ZEVRIN_ROOT}/cmake/ZevrinConfig.cmake.in
    ${ZEVRIN_BINARY_ROOT}/ZevrinConfig.cmake
    INSTALL_DESTINATION ${ZEVRIN_INSTALL_CMAKEDIR})
# 1.x programs build against any 1.y with y at least x's.
write_basic_package_version_file(${ZEVRIN_BINARY_ROOT}/ZevrinConfigVersion.cmake
    VERSION ${Zevrin_VERSION}
    COMPATIBILITY SameMajorVersion)
install(FILES ${ZEVRIN_BINARY_ROOT}/ZevrinConfig.cmake ${ZEVRIN_BINARY_ROOT}/ZevrinConfigVersion.cmake
    DESTINATION ${ZEVRIN_INSTALL_CMAKEDIR}
    COMPONENT development)
