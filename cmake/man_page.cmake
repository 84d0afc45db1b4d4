# man_page(SOURCE SECTION COMPONENT): a man page that carries the project's version and
# date (from SOURCE, a .in file), installed compressed, as Debian keeps them, into the
# install component given.
function(man_page source section component)
  get_filename_component(page ${source} NAME_WLE)
  configure_file(${source} ${CMAKE_CURRENT_BINARY_DIR}/${page} @ONLY)
  add_custom_command(OUTPUT ${page}.gz COMMAND gzip -9n -c ${CMAKE_CURRENT_BINARY_DIR}/${page} > ${page}.gz
                     DEPENDS ${CMAKE_CURRENT_BINARY_DIR}/${page})
  add_custom_target(man_page_${page} ALL DEPENDS ${CMAKE_CURRENT_BINARY_DIR}/${page}.gz)
  install(FILES ${CMAKE_CURRENT_BINARY_DIR}/${page}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man${section}
          COMPONENT ${component})
endfunction()
