# Run by cmake --install: zorbaton.pc for the prefix that is being installed into.
set(ZORBATON_PREFIX "${CMAKE_INSTALL_PREFIX}")
configure_file("${ZORBATON_PC_IN}" "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}/${ZORBATON_LIBDIR}/pkgconfig/zorbaton.pc" @ONLY)
