# include_roots(TARGET SCOPE FOLDER...): the folders TARGET may include from, each by its
# own name ("core/arrays.h", "shared/frame.h"), and nothing else of the source tree: the
# include path is a folder of links of the target's own in the build tree. So a layer that
# includes a header of one it may not see does not build.
function(include_roots target scope)
  set(root ${PROJECT_BINARY_DIR}/include-roots/${target})
  file(MAKE_DIRECTORY ${root})
  foreach(folder IN LISTS ARGN)
    get_filename_component(name ${folder} NAME)
    file(CREATE_LINK ${PROJECT_SOURCE_DIR}/${folder} ${root}/${name} SYMBOLIC)
  endforeach()
  target_include_directories(${target} ${scope} ${root})
endfunction()
