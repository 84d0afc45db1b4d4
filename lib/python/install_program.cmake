# Run by cmake --install: the module's _program.py names the command line of the prefix
# that is being installed into.
set(ZORBATON_PROGRAM "${CMAKE_INSTALL_PREFIX}/${ZORBATON_BINDIR}/zorbaton")
configure_file("${ZORBATON_PYTHON_DIR}/_program.py.in"
               "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}/lib/python3/dist-packages/zorbaton/_program.py" @ONLY)
