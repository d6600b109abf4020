# The program's translations. Its texts (the measuring window, the command line, the plot's
# menu) are marked with tr() and QT_TRANSLATE_NOOP; translations/quavera_LANG.ts holds one
# language's, translations/quavera.ts the template a new language starts from. lrelease
# compiles each language into a catalogue the program carries in its resources, under
# :/quavera/translations/. The main window's texts are never marked: it reads the same in
# every language.
#
#   cmake --build build --target update_translations
# reads the marked texts out of the sources again into every .ts (lupdate), for translators.

# Qt's Linguist tools (qt6-l10n-tools) stand beside qtpaths, in Qt's own folder of programs.
get_target_property(quavera_qtpaths Qt6::qtpaths LOCATION)
get_filename_component(quavera_qt_bin ${quavera_qtpaths} DIRECTORY)
find_program(QUAVERA_LRELEASE lrelease HINTS ${quavera_qt_bin} NO_DEFAULT_PATH REQUIRED)
find_program(QUAVERA_LUPDATE lupdate HINTS ${quavera_qt_bin} NO_DEFAULT_PATH REQUIRED)

# Compiles translations/quavera_LANG.ts for each of LANGUAGES into TARGET's resources, and
# adds update_translations, which reads the marked texts of the folders SOURCES (relative to
# the source tree) into the .ts files and the template.
function(quavera_add_translations target)
    cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "LANGUAGES;SOURCES")
    set(folder ${PROJECT_SOURCE_DIR}/translations)
    set(catalogues)
    set(ts_files ${folder}/quavera.ts)
    foreach(language ${arg_LANGUAGES})
        set(ts ${folder}/quavera_${language}.ts)
        set(qm ${CMAKE_CURRENT_BINARY_DIR}/translations/quavera_${language}.qm)
        add_custom_command(OUTPUT ${qm}
            COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_CURRENT_BINARY_DIR}/translations
            COMMAND ${QUAVERA_LRELEASE} -silent ${ts} -qm ${qm}
            DEPENDS ${ts} VERBATIM)
        list(APPEND catalogues ${qm})
        list(APPEND ts_files ${ts})
    endforeach()
    qt_add_resources(${target} translations
        PREFIX /quavera/translations
        BASE ${CMAKE_CURRENT_BINARY_DIR}/translations
        FILES ${catalogues})

    set(sources)
    foreach(source ${arg_SOURCES})
        list(APPEND sources ${PROJECT_SOURCE_DIR}/${source})
    endforeach()
    # No source locations in the files: they would change with every edit of the code. The
    # Qt-free core marks its texts with QUAVERA_PHRASE (display/meter/Phrase.h). The include
    # root lets lupdate read the classes' headers, and so their namespace, which tr() names.
    add_custom_target(update_translations
        COMMAND ${QUAVERA_LUPDATE} -silent -locations none -no-obsolete
                -tr-function-alias QT_TRANSLATE_NOOP+=QUAVERA_PHRASE -I ${PROJECT_SOURCE_DIR}
                ${sources} -ts ${ts_files}
        WORKING_DIRECTORY ${PROJECT_SOURCE_DIR} VERBATIM)
endfunction()
