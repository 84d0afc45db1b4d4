# Installed into a prefix outside the system's library folders (cmake --install --prefix
# ~/.local), a program finds the library in that prefix's library folder, by its whole
# name: a run path from where the program stands ($ORIGIN/../lib) would load whatever
# library anyone planted beside a copy of it, in a folder such as /tmp. Under /usr, as the
# Debian packages install it, it carries no run path.
function(find_installed_library target)
  if(NOT "${CMAKE_INSTALL_FULL_LIBDIR}" IN_LIST CMAKE_CXX_IMPLICIT_LINK_DIRECTORIES)
    set_target_properties(${target} PROPERTIES INSTALL_RPATH "${CMAKE_INSTALL_FULL_LIBDIR}")
  endif()
endfunction()
