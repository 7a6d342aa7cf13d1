# Manual pages made from a program's own --help and --version by help2man at build time,
# so that a page cannot fall out of step with the program it describes. Installed
# compressed, as Debian expects them.
find_program(KELVANE_HELP2MAN help2man)
find_program(KELVANE_GZIP gzip)

# kelvane_manual_page(TARGET NAME_LINE): TARGET.1 (and TARGET.1.gz, installed) in the
# target's build folder; NAME_LINE is the page's one-line description.
function(kelvane_manual_page target name_line)
    if(NOT KELVANE_HELP2MAN OR NOT KELVANE_GZIP)
        message(STATUS "help2man or gzip not found: no manual page for ${target}")
        return()
    endif()
    set(page ${CMAKE_CURRENT_BINARY_DIR}/${target}.1)
    # gzip -n: no name or time stamp, so that the same page compresses to the same bytes.
    add_custom_command(OUTPUT ${page} ${page}.gz
        COMMAND ${KELVANE_HELP2MAN} --no-info --section 1 --name ${name_line}
                --output ${page} $<TARGET_FILE:${target}>
        COMMAND ${KELVANE_GZIP} -9 -n -f -k ${page}
        DEPENDS ${target}
        COMMENT "Writing the manual page of ${target}" VERBATIM)
    add_custom_target(${target}_manual_page ALL DEPENDS ${page}.gz)
    install(FILES ${page}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endfunction()
