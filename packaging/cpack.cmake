# The Debian packages (scripts/package): the command line, the window, the library, its
# development files and its Python module, each from its install component. Each
# description's first line is the package's summary, the rest its long description.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME zorbaton)
set(CPACK_PACKAGE_VENDOR "zorbaton")
set(CPACK_PACKAGE_CONTACT "zorbaton developers <zorbaton@users.noreply.github.com>")
# CPack's own default: with it, CPack puts no summary of its own before a package's.
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${CPACK_PACKAGE_NAME} built using CMake")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)  # from the binaries' own links
# The program's link to the library is found in the build, and made exact below.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ${PROJECT_BINARY_DIR}/lib)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)  # only libzorbaton1 holds a shared library
# A program built against this version runs on every later one of the same SONAME.
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS_POLICY ">=")
set(CPACK_STRIP_FILES ON)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL cli program runtime dev python)
set(exact "(= ${PROJECT_VERSION})")
set(about_formats "The formats are: gz2, for a file whose every byte is 0, 1 or 2; gz3, for
a block of 256 16-bit words whose smallest word is below 12; and gz4, for the
256 byte values each once, in any order, packed into their rank.")

set(CPACK_DEBIAN_CLI_PACKAGE_NAME zorbaton-cli)
set(CPACK_DEBIAN_CLI_PACKAGE_DEPENDS "libzorbaton1 ${exact}")
set(CPACK_DEBIAN_CLI_DESCRIPTION "packer of ternary files, word blocks and permutations - command line
zorbaton packs small files of three special shapes into compact files of its
own formats, restores them, and computes factorials of any size.
.
${about_formats}
.
This package holds the command line, which runs the window's operations
with no display and no Qt, with gzip's options, its man page, the formats'
man page zorbaton(5), and completions.")

set(CPACK_DEBIAN_PROGRAM_PACKAGE_NAME zorbaton)
set(CPACK_DEBIAN_PROGRAM_PACKAGE_DEPENDS "zorbaton-cli ${exact}, libzorbaton1 ${exact}")
set(CPACK_DEBIAN_PROGRAM_DESCRIPTION "packer of ternary files, word blocks and permutations
zorbaton packs small files of three special shapes into compact files of its
own formats, restores them, and computes factorials of any size.
.
${about_formats}
.
The window has one button for each operation and draws the packed file's
values; zorbaton with no arguments, or with a file, opens it. The command
line, in zorbaton-cli, runs the same operations with no display.")

set(CPACK_DEBIAN_RUNTIME_PACKAGE_NAME libzorbaton1)
set(CPACK_DEBIAN_RUNTIME_PACKAGE_SECTION libs)
set(CPACK_DEBIAN_RUNTIME_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# The loader's cache is brought up to date by the trigger. Scripts named here that do not
# exist keep CPack from writing its own ldconfig calls as well. The symbols file says which
# version brought each function, so that a program depends on the oldest that serves it.
set(CPACK_DEBIAN_RUNTIME_PACKAGE_CONTROL_EXTRA
    "${PROJECT_SOURCE_DIR}/packaging/triggers;${PROJECT_BINARY_DIR}/packaging/symbols;${PROJECT_BINARY_DIR}/none/postinst;${PROJECT_BINARY_DIR}/none/postrm")
set(CPACK_DEBIAN_RUNTIME_DESCRIPTION "formats and factorial of zorbaton - shared library
libzorbaton packs and restores the three formats of zorbaton from any
program, through a C API of one-shot calls into the caller's buffer and of
streams that are fed bytes and write through a callback, and computes
factorials of any size as decimal digits.
.
${about_formats}")

set(CPACK_DEBIAN_DEV_PACKAGE_NAME libzorbaton-dev)
set(CPACK_DEBIAN_DEV_PACKAGE_SECTION libdevel)
# zorbaton-static.pc links GNU MP and the C++ library too, which a C program does not bring:
# the C++ library of the compiler it was built with, a real package (libstdc++-dev is only
# the name that each of them provides).
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  string(REGEX MATCH "^[0-9]+" gcc_major "${CMAKE_CXX_COMPILER_VERSION}")
  set(stdcxx_dev "libstdc++-${gcc_major}-dev | libstdc++-dev")
else()
  set(stdcxx_dev "libstdc++-dev")
endif()
set(CPACK_DEBIAN_DEV_PACKAGE_DEPENDS "libzorbaton1 ${exact}, libgmp-dev, ${stdcxx_dev}")
set(CPACK_DEBIAN_DEV_DESCRIPTION "formats and factorial of zorbaton - development files
libzorbaton packs and restores the three formats of zorbaton from any
program, and computes factorials of any size.
.
This package holds the header zorbaton.h, the link to the shared library,
the static library, the pkg-config files zorbaton.pc and zorbaton-static.pc,
the CMake package (find_package(zorbaton)), the man page zorbaton(3), and
examples.")

set(CPACK_DEBIAN_PYTHON_PACKAGE_NAME python3-zorbaton)
math(EXPR next_python_minor "${Python3_VERSION_MINOR} + 1")
set(CPACK_DEBIAN_PYTHON_PACKAGE_SECTION python)
# The extension is built for one Python, as dh_python3's ${python3:Depends} would say;
# what it needs of the libraries comes from dpkg-shlibdeps. python3 -m zorbaton runs the
# command line of zorbaton-cli.
set(CPACK_DEBIAN_PYTHON_PACKAGE_DEPENDS
    "libzorbaton1 ${exact}, zorbaton-cli ${exact}, python3 (>= ${Python3_VERSION_MAJOR}.${Python3_VERSION_MINOR}~), python3 (<< ${Python3_VERSION_MAJOR}.${next_python_minor})")
# Byte-compiled at install and cleaned at removal, as dh_python3's scripts do, so that
# removing the package leaves no __pycache__ behind.
set(CPACK_DEBIAN_PYTHON_PACKAGE_CONTROL_EXTRA
    "${PROJECT_SOURCE_DIR}/packaging/python3-zorbaton/postinst;${PROJECT_SOURCE_DIR}/packaging/python3-zorbaton/prerm")
set(CPACK_DEBIAN_PYTHON_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_DEBIAN_PYTHON_DESCRIPTION "formats and factorial of zorbaton - Python 3 module
The module zorbaton packs and restores the three formats of zorbaton from
Python, whole, as streams, or as file objects like gzip.open's, over any
buffer of bytes without a copy, with the GIL let go for the whole work, and
computes factorials of any size. python3 -m zorbaton is the command line.
.
${about_formats}")
set(CPACK_PRE_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/packaging/strip_archive.cmake)
set(CPACK_POST_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/packaging/multi_arch.cmake)
include(CPack)
