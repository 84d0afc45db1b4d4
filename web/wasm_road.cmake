# What the library needs of its platform, for WebAssembly: GNU MP as scripts/web builds
# it (ZORBATON_WASM_GMP: its prefix), exceptions built in (the inside throws bad_alloc, and
# a throw would otherwise abort), and no threads: Worker then does its work on the thread
# that waits for it, as where no thread can be had.
set(ZORBATON_WASM_GMP "" CACHE PATH "Where GNU MP for WebAssembly is installed (include/, lib/)")
if(NOT EXISTS "${ZORBATON_WASM_GMP}/lib/libgmp.a")
  message(FATAL_ERROR "no GNU MP for WebAssembly in ZORBATON_WASM_GMP='${ZORBATON_WASM_GMP}': scripts/web builds it")
endif()
add_library(PkgConfig::GMP STATIC IMPORTED GLOBAL)
set_target_properties(PkgConfig::GMP PROPERTIES IMPORTED_LOCATION "${ZORBATON_WASM_GMP}/lib/libgmp.a"
                      INTERFACE_INCLUDE_DIRECTORIES "${ZORBATON_WASM_GMP}/include")
add_library(Threads::Threads INTERFACE IMPORTED GLOBAL)
add_compile_options(-fexceptions -msimd128)
add_link_options(-fexceptions)
set(ZORBATON_APP OFF CACHE BOOL "" FORCE)
set(ZORBATON_TESTS OFF CACHE BOOL "" FORCE)
set(ZORBATON_BENCH OFF CACHE BOOL "" FORCE)
