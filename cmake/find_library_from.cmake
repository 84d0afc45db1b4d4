# Installed into a prefix outside the system's library folders (cmake --install --prefix
# ~/.local), a program finds the library from where it stands (FROM: its folder's way
# back to the prefix); under /usr, as the Debian packages install it, it carries no run
# path.
function(find_library_from target from)
  if(NOT "${CMAKE_INSTALL_FULL_LIBDIR}" IN_LIST CMAKE_CXX_IMPLICIT_LINK_DIRECTORIES)
    set_target_properties(${target} PROPERTIES INSTALL_RPATH "$ORIGIN/${from}/${CMAKE_INSTALL_LIBDIR}")
  endif()
endfunction()
