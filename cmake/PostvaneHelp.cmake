# The help file that the help window shows. The program looks for it beside
# its own executable, then in share/postvane/ under the executable's prefix:
# it is copied beside every built executable that asks for it, and installed
# into share/postvane/ (bin/ is for programs only).

set(POSTVANE_HELP_FILE ${PROJECT_SOURCE_DIR}/help/postvane-help.html)

include(GNUInstallDirs)
install(FILES ${POSTVANE_HELP_FILE} DESTINATION ${CMAKE_INSTALL_DATADIR}/postvane)

# postvane_place_help_beside(<target>): keeps a copy of the help file in the
# directory of <target>'s executable, refreshed whenever the help file changes.
# Call it in the directory that defines <target>.
function(postvane_place_help_beside target)
  get_target_property(directory ${target} RUNTIME_OUTPUT_DIRECTORY)
  if(NOT directory)
    set(directory ${CMAKE_CURRENT_BINARY_DIR})
  endif()
  get_filename_component(name ${POSTVANE_HELP_FILE} NAME)
  add_custom_command(OUTPUT ${directory}/${name}
    COMMAND ${CMAKE_COMMAND} -E copy_if_different ${POSTVANE_HELP_FILE} ${directory}/${name}
    DEPENDS ${POSTVANE_HELP_FILE}
    VERBATIM)
  add_custom_target(${target}_help DEPENDS ${directory}/${name})
  add_dependencies(${target} ${target}_help)
endfunction()
