# SDL2 and libpng as tools/deps.sh built them into `prefix`, linked
# statically, as the targets kor_sdl2 and kor_png; `zlib` is the static
# zlib that libpng needs and `system_libs` the system libraries that SDL2
# calls (the SDL2 of the prefix loads the rest, e.g. X11 and Wayland, when
# the program starts).
function(kor_import_static_deps prefix zlib system_libs)
  add_library(kor_sdl2 STATIC IMPORTED GLOBAL)
  set_target_properties(kor_sdl2 PROPERTIES IMPORTED_LOCATION ${prefix}/lib/libSDL2.a
    INTERFACE_INCLUDE_DIRECTORIES ${prefix}/include/SDL2
    INTERFACE_LINK_LIBRARIES "${system_libs}")
  add_library(kor_png STATIC IMPORTED GLOBAL)
  set_target_properties(kor_png PROPERTIES IMPORTED_LOCATION ${prefix}/lib/libpng16.a
    INTERFACE_INCLUDE_DIRECTORIES ${prefix}/include
    INTERFACE_LINK_LIBRARIES ${zlib})
endfunction()
