# The program's icon drawn from its one scalable design at a size in pixels: the desktop's
# icon theme installs these (packaging/), and the window offers the larger ones to task bars
# and window switchers (app/).
find_program(RSVG_CONVERT rsvg-convert REQUIRED)
set(QUAVERA_ICON_SVG ${PROJECT_SOURCE_DIR}/packaging/org.quavera.Quavera.svg)

# Adds the rule that draws the icon SIZE pixels square into the file PNG.
function(quavera_render_icon size png)
    get_filename_component(folder ${png} DIRECTORY)
    add_custom_command(OUTPUT ${png}
        COMMAND ${CMAKE_COMMAND} -E make_directory ${folder}
        COMMAND ${RSVG_CONVERT} --width=${size} --height=${size} --output=${png} ${QUAVERA_ICON_SVG}
        DEPENDS ${QUAVERA_ICON_SVG} VERBATIM)
endfunction()
