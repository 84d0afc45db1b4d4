# Run by CPack once the files are staged, before the packages are built: the static
# library loses its debug information, as Debian's dh_strip has it for a -dev package
# (--strip-debug, and deterministic members), since CPACK_STRIP_FILES strips only programs
# and shared libraries. Built with Debian's flags, it would otherwise ship as 13 MB of
# mostly DWARF.
file(GLOB_RECURSE archives "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/*/libzorbaton.a")
foreach(archive IN LISTS archives)
  execute_process(COMMAND strip --strip-debug --remove-section=.comment --remove-section=.note
                          --enable-deterministic-archives ${archive} COMMAND_ERROR_IS_FATAL ANY)
endforeach()
