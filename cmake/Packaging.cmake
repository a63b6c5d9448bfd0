# The Debian packages, made by CPack from an install into /usr:
#
#   zevrin          the programs (install component "programs"): the
#                   flight, its screensaver module and the studio, their
#                   data, desktop entries, icons, metainfo, the studio's
#                   MIME package file and manual pages; its library
#                   dependencies come from dpkg-shlibdeps
#   libzevrin-dev   the framework's headers, static libraries and CMake
#                   package files (component "development")
#
# scripts/package.sh configures the "package" preset (install prefix /usr,
# Debian's build flags), builds, runs cpack and checks the result.
#
# A tree with changes that are not committed gets "~dirty" after its
# version, so that such a package never passes for the release ("~" sorts
# it before the release in Debian's version order). It is decided when
# CMake configures, which scripts/package.sh does before every package.

set(ZEVRIN_PACKAGE_VERSION ${Zevrin_VERSION})
if(GIT_FOUND AND EXISTS ${ZEVRIN_ROOT}/.git)
    # The same test as git describe --dirty: tracked files that differ from
    # the commit, staged or not.
    execute_process(COMMAND ${GIT_EXECUTABLE} -C ${ZEVRIN_ROOT} update-index -q --refresh
        OUTPUT_QUIET ERROR_QUIET)
    execute_process(COMMAND ${GIT_EXECUTABLE} -C ${ZEVRIN_ROOT} diff-index --quiet HEAD --
        RESULT_VARIABLE _zevrin_tree_changed OUTPUT_QUIET ERROR_QUIET)
    if(NOT _zevrin_tree_changed EQUAL 0)
        string(APPEND ZEVRIN_PACKAGE_VERSION "~dirty")
    endif()
endif()

# Each package's copyright file and change log, where Debian looks for
# them: /usr/share/doc/<package>/.
set(ZEVRIN_MAINTAINER "Zevrin developers <zevrin@packages.zevrin.org>")
execute_process(COMMAND date -u -R -d "${ZEVRIN_SOURCE_DATE} 12:00"
    OUTPUT_VARIABLE ZEVRIN_SOURCE_DATE_RFC2822 OUTPUT_STRIP_TRAILING_WHITESPACE)
foreach(component_package IN ITEMS "programs;zevrin" "development;libzevrin-dev")
    list(GET component_package 0 component)
    list(GET component_package 1 package)
    set(ZEVRIN_DEBIAN_PACKAGE ${package})
    set(doc ${ZEVRIN_BINARY_ROOT}/debian/${package})
    configure_file(${ZEVRIN_ROOT}/cmake/debian/changelog.in ${doc}/changelog @ONLY)
    add_custom_command(
        OUTPUT ${doc}/changelog.gz
        COMMAND sh -c "\"$1\" -9nc \"$2\" > \"$3\"" sh ${ZEVRIN_GZIP} ${doc}/changelog ${doc}/changelog.gz
        DEPENDS ${doc}/changelog
        VERBATIM)
    add_custom_target(zevrin_changelog_${package} ALL DEPENDS ${doc}/changelog.gz)
    install(FILES ${ZEVRIN_ROOT}/cmake/debian/copyright ${doc}/changelog.gz
        DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/${package}
        COMPONENT ${component})
endforeach()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME zevrin)
set(CPACK_PACKAGE_VERSION ${ZEVRIN_PACKAGE_VERSION})
set(CPACK_PACKAGE_CONTACT ${ZEVRIN_MAINTAINER})
set(CPACK_PACKAGE_DIRECTORY ${ZEVRIN_BINARY_ROOT}/packages)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
# Directories dpkg makes for the package are rwxr-xr-x whatever the umask.
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL programs development)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_VERSION ${ZEVRIN_PACKAGE_VERSION})
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${ZEVRIN_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://zevrin.org/")

set(CPACK_DEBIAN_PROGRAMS_PACKAGE_NAME zevrin)
set(CPACK_DEBIAN_PROGRAMS_PACKAGE_SECTION x11)
set(CPACK_DEBIAN_PROGRAMS_PACKAGE_SHLIBDEPS ON)
# Text is drawn in the default sans-serif font that fontconfig finds.
set(CPACK_DEBIAN_PROGRAMS_PACKAGE_DEPENDS "fonts-dejavu-core")
# The studio's recipe files are a type of the shared MIME database, with an
# icon in the hicolor theme; its saved images are shown with xdg-open.
set(CPACK_DEBIAN_PROGRAMS_PACKAGE_RECOMMENDS "shared-mime-info, hicolor-icon-theme, xdg-utils")
set(CPACK_COMPONENT_PROGRAMS_DESCRIPTION "flight over a tiled texture, and a studio for its textures
Zevrin covers the main screen with one borderless window and flies over a
tiled texture, fifteen frames a second, until a click anywhere lands it.
On its first run it asks for the language of its texts.
.
Zevrin Studio makes seamless textures for the flight from recipes of
noise or turbulence, colour ramps, blurs and tints, saves them as images
or as recipe files of their own, and flies over them full screen.")

set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_NAME libzevrin-dev)
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_SECTION libdevel)
# What find_package(Zevrin) finds again for its users.
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_DEPENDS
    "libsdl2-dev, libsdl2-image-dev, libsdl2-mixer-dev, libfreetype-dev, libfontconfig-dev, libx11-dev, libxext-dev, libtiff-dev, libwebp-dev, pkg-config")
# What the file-type and launching services call at run time.
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_RECOMMENDS "shared-mime-info, hicolor-icon-theme, xdg-utils")
set(CPACK_COMPONENT_DEVELOPMENT_DESCRIPTION "Zevrin application framework (development files)
The framework Zevrin is built on, for programs of one's own: an
application layer (application object, string table, preferences,
windows with status bars, modal dialogs, an animated view), an imaging
library (images at 8, 16 and 32 bits, compositing, palettes and dithering,
filters, noise), a foundation layer (strings, vectors, text data files)
and a platform layer over SDL2, FreeType and fontconfig.
.
This package holds the headers, the static libraries and the CMake
package: find_package(Zevrin CONFIG) gives Zevrin::framework and the
layers below it.")

include(CPack)
