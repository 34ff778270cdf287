# The program for the browser, built with emscripten (see `make web`):
# build-web/site/, a static site of the page, the program as korvaden.js and
# korvaden.wasm, the data files and the demo game directory. SDL2, libpng
# and zlib come from tools/deps.sh (KOR_WEB_DEPS), the data files, the demo
# games and the header of the message numbers from the native build
# (KOR_NATIVE_BUILD), never from tools built for the browser.
set(KOR_WEB_DEPS "${CMAKE_BINARY_DIR}/deps/prefix" CACHE PATH "SDL2, libpng and zlib built for the browser")
set(KOR_NATIVE_BUILD "${CMAKE_SOURCE_DIR}/build" CACHE PATH "The native build that made the data files")

# Nor the place of the build in it: the same site from any clone.
add_compile_options(-ffile-prefix-map=${CMAKE_SOURCE_DIR}=. -ffile-prefix-map=${CMAKE_BINARY_DIR}=build)

include(${CMAKE_SOURCE_DIR}/cmake/static/deps.cmake)
kor_import_static_deps(${KOR_WEB_DEPS} ${KOR_WEB_DEPS}/lib/libz.a "")

# The host layer for the browser: the shared parts of src/platform, and
# src/platform/web in place of the Linux files, console and entry.
file(GLOB platform_sources CONFIGURE_DEPENDS src/platform/*.cpp src/platform/web/*.cpp)
list(FILTER platform_sources EXCLUDE REGEX "/platform/(files|console|entry|run_program|static_runtime)\\.cpp$")
list(FILTER platform_sources EXCLUDE REGEX "/web/entry\\.cpp$")
include(${CMAKE_SOURCE_DIR}/cmake/hosts/layers.cmake)
kor_add_layers("${platform_sources}" OFF)

# One run of the program is one instance of the module (createKorvaden);
# every wait of the program yields to the page (ASYNCIFY), its game files go
# through the page's file layer (web/korfs.js, src/platform/web/library.js).
set(KOR_SITE_DIR ${CMAKE_BINARY_DIR}/site)
add_executable(korvaden src/platform/web/entry.cpp src/platform/run_program.cpp)
target_link_libraries(korvaden PRIVATE kor_shell)
set(kor_web_library ${CMAKE_SOURCE_DIR}/src/platform/web/library.js)
set(kor_web_host_library ${CMAKE_SOURCE_DIR}/src/platform/web/host.js)
target_link_options(korvaden PRIVATE
  -sASYNCIFY "-sASYNCIFY_IMPORTS=['kor_fs_*']" -sASYNCIFY_STACK_SIZE=65536 -sMODULARIZE=1 -sEXPORT_NAME=createKorvaden
  -sEXIT_RUNTIME=1 -sALLOW_MEMORY_GROWTH=1 -sENVIRONMENT=web -sTOTAL_STACK=1048576
  "-sEXPORTED_RUNTIME_METHODS=['FS']" "SHELL:--js-library ${kor_web_library}" "SHELL:--js-library ${kor_web_host_library}")
set_target_properties(korvaden PROPERTIES LINK_DEPENDS "${kor_web_library};${kor_web_host_library}"
  SUFFIX ".js" RUNTIME_OUTPUT_DIRECTORY ${KOR_SITE_DIR})

# The site: the page's own files, the data files and the demo games, the
# icons, and files.json, which lists them all for the page and the offline
# cache.
file(STRINGS ${CMAKE_SOURCE_DIR}/src/shell/startup.cpp version_line REGEX "program_version = \"")
string(REGEX MATCH "[0-9]+\\.[0-9]+" KOR_VERSION "${version_line}")
add_custom_target(kor_site ALL
  COMMAND ${CMAKE_COMMAND} -E make_directory ${KOR_SITE_DIR}
  COMMAND python3 ${CMAKE_SOURCE_DIR}/tools/mksite.py --web ${CMAKE_SOURCE_DIR}/web
          --data ${KOR_NATIVE_BUILD}/data --demo ${KOR_NATIVE_BUILD}/demo --version ${KOR_VERSION}
          --site ${KOR_SITE_DIR}
  DEPENDS korvaden
  VERBATIM)
