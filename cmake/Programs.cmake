# What every program of the tree shares: its version, taken from the one
# in the root CMakeLists.txt, and its installed manual page.

# "1.0": the short form the programs show to people.
set(ZEVRIN_SHORT_VERSION ${Zevrin_VERSION_MAJOR}.${Zevrin_VERSION_MINOR})

# zevrin_version(TARGET): the version as ZEVRIN_VERSION ("1.0.0") and
# ZEVRIN_SHORT_VERSION ("1.0"), for a program's --version and about box.
function(zevrin_version target)
    target_compile_definitions(${target} PRIVATE
        ZEVRIN_VERSION="${Zevrin_VERSION}"
        ZEVRIN_SHORT_VERSION="${ZEVRIN_SHORT_VERSION}")
endfunction()

find_program(ZEVRIN_GZIP gzip REQUIRED)

# zevrin_man_page(FILE SECTION): installs the roff page FILE (named
# <name>.<SECTION>) under share/man/man<SECTION>, compressed at build time
# the way Debian keeps manual pages (gzip -9n: no name or time stamp, so
# the package is the same from one build to the next).
function(zevrin_man_page file section)
    get_filename_component(name ${file} NAME)
    get_filename_component(source ${file} ABSOLUTE)
    set(output ${ZEVRIN_BINARY_ROOT}/man/${name}.gz)
    add_custom_command(
        OUTPUT ${output}
        COMMAND ${CMAKE_COMMAND} -E make_directory ${ZEVRIN_BINARY_ROOT}/man
        COMMAND sh -c "\"$1\" -9nc \"$2\" > \"$3\"" sh ${ZEVRIN_GZIP} ${source} ${output}
        DEPENDS ${source}
        COMMENT "Compressing the manual page ${name}"
        VERBATIM)
    add_custom_target(zevrin_man_${name} ALL DEPENDS ${output})
    install(FILES ${output} DESTINATION ${CMAKE_INSTALL_MANDIR}/man${section})
    # For the tests, which check every page with man's warnings.
    set_property(GLOBAL APPEND PROPERTY ZEVRIN_MAN_PAGES ${source})
endfunction()

# zevrin_desktop_files(DESKTOP METAINFO): records a program's desktop
# entry and configured AppStream metainfo for the tests that validate them.
function(zevrin_desktop_files desktop metainfo)
    get_filename_component(desktop ${desktop} ABSOLUTE)
    set_property(GLOBAL APPEND PROPERTY ZEVRIN_DESKTOP_ENTRIES ${desktop})
    set_property(GLOBAL APPEND PROPERTY ZEVRIN_METAINFO_FILES ${metainfo})
endfunction()

# zevrin_mime_package(FILE): records a package file of the shared MIME
# database for the test that compiles and checks it.
function(zevrin_mime_package file)
    get_filename_component(file ${file} ABSOLUTE)
    set_property(GLOBAL APPEND PROPERTY ZEVRIN_MIME_PACKAGES ${file})
endfunction()

# The date of the sources, for the release entries of the desktop metadata
# and of the packages' change logs: the last commit's when the tree is a
# git checkout, else today's (SOURCE_DATE_EPOCH is honoured).
find_package(Git QUIET)
set(ZEVRIN_SOURCE_DATE "")
if(GIT_FOUND AND EXISTS ${ZEVRIN_ROOT}/.git)
    execute_process(COMMAND ${GIT_EXECUTABLE} -C ${ZEVRIN_ROOT} log -1 --format=%cs
        OUTPUT_VARIABLE ZEVRIN_SOURCE_DATE OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
endif()
if(NOT ZEVRIN_SOURCE_DATE)
    string(TIMESTAMP ZEVRIN_SOURCE_DATE "%Y-%m-%d" UTC)
endif()

# zevrin_install_program(TARGET): installs a program into the program
# directory, which keeps its build shape under lib/zevrin, with a link to
# it in bin.
function(zevrin_install_program target)
    install(TARGETS ${target} RUNTIME DESTINATION ${CMAKE_INSTALL_LIBDIR}/zevrin)
    install(CODE "
        file(MAKE_DIRECTORY \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}\")
        file(CREATE_LINK ../${CMAKE_INSTALL_LIBDIR}/zevrin/${target}
            \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/${target}\" SYMBOLIC)
    ")
endfunction()

# zevrin_install_icons(PAINTED NAME CONTEXT): installs the icons make_icons
# painted as <PAINTED>-<size>.png into the hicolor theme as NAME.png, in
# CONTEXT ("apps" for a program, "mimetypes" for a file type).
function(zevrin_install_icons painted name context)
    foreach(size IN LISTS ZEVRIN_ICON_SIZES)
        install(FILES ${ZEVRIN_ICON_DIR}/${painted}-${size}.png
            DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/${context}
            RENAME ${name}.png)
    endforeach()
endfunction()
