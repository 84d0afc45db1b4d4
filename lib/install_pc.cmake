# Run by cmake --install: zorbaton.pc, and zorbaton-static.pc for a program that links the
# archive, for the prefix that is being installed into. (-lzorbaton takes the shared
# library wherever both are, --static or not: the archive is named by its path.)
set(ZORBATON_PREFIX "${CMAKE_INSTALL_PREFIX}")
foreach(name zorbaton zorbaton-static)
  configure_file("${ZORBATON_PC_DIR}/${name}.pc.in" "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}/${ZORBATON_LIBDIR}/pkgconfig/${name}.pc"
                 @ONLY)
endforeach()
