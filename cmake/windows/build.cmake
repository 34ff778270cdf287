# The 64-bit Windows program, cross-built with MinGW-w64 (see `make windows`):
# build-win/korvaden.exe, one self-contained program (SDL2, libpng, zlib and
# the C++ runtime linked in; it needs only Windows' own DLLs), and its test
# program kortests.exe, run under Wine. The libraries come from
# tools/deps.sh (KOR_WIN_DEPS), the data files from the native build
# (KOR_NATIVE_BUILD), never from tools run under Wine.
set(KOR_WIN_DEPS "${CMAKE_BINARY_DIR}/deps/prefix" CACHE PATH "SDL2 and libpng built for Windows")
set(KOR_NATIVE_BUILD "${CMAKE_SOURCE_DIR}/build" CACHE PATH "The native build that made the data files")
set(KOR_WINE_RUN "${CMAKE_SOURCE_DIR}/windows/wine-run.sh" CACHE FILEPATH "Runs a Windows program under Wine")

include(${CMAKE_SOURCE_DIR}/cmake/static/deps.cmake)
kor_import_static_deps(${KOR_WIN_DEPS} /usr/x86_64-w64-mingw32/lib/libz.a
  "user32;gdi32;winmm;imm32;ole32;oleaut32;version;uuid;advapi32;setupapi;shell32")

# Everything static: the C and C++ runtimes and the threads library too.
add_link_options(-static -static-libgcc -static-libstdc++)
# No time of the build in the program: the same sources give the same bytes.
add_link_options(-Wl,--no-insert-timestamp)
add_compile_definitions(UNICODE _UNICODE WIN32_LEAN_AND_MEAN NOMINMAX)

# The host layer for Windows: the shared parts of src/platform, and
# src/platform/win32 in place of the Linux files, consoles and entry.
file(GLOB platform_sources CONFIGURE_DEPENDS src/platform/*.cpp src/platform/win32/*.cpp)
list(FILTER platform_sources EXCLUDE REGEX "/platform/(files|console|own_program|entry|run_program|os_posix|static_runtime)\\.cpp$")
list(FILTER platform_sources EXCLUDE REGEX "/win32/entry\\.cpp$")
# As in the native build, the test program gets a host layer of its own
# with the file layer's test seams; the shipped program never.
include(${CMAKE_SOURCE_DIR}/cmake/hosts/layers.cmake)
kor_add_layers("${platform_sources}" "${KOR_WIN_TESTS}")

# The version as the program tells it (--version).
file(STRINGS ${CMAKE_SOURCE_DIR}/src/shell/startup.cpp version_line REGEX "program_version = \"")
string(REGEX MATCH "[0-9]+\\.[0-9]+" KOR_VERSION "${version_line}")
string(REPLACE "." "," KOR_VERSION_COMMAS "${KOR_VERSION}")
configure_file(${CMAKE_SOURCE_DIR}/windows/korvaden.rc.in ${CMAKE_BINARY_DIR}/korvaden.rc @ONLY)
add_executable(korvaden src/platform/win32/entry.cpp ${CMAKE_BINARY_DIR}/korvaden.rc)
# The program's own wmain, a console program: no SDL2main, no -mwindows.
target_link_options(korvaden PRIVATE -municode)
target_link_libraries(korvaden PRIVATE kor_shell)
set_target_properties(korvaden PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
set_source_files_properties(${CMAKE_BINARY_DIR}/korvaden.rc PROPERTIES
  OBJECT_DEPENDS "${CMAKE_SOURCE_DIR}/windows/korvaden.manifest;${KOR_NATIVE_BUILD}/data/KORVADEN.ICO")

# The data files, from the native build.
set(KOR_DATA_DIR ${CMAKE_BINARY_DIR}/data)
file(MAKE_DIRECTORY ${KOR_DATA_DIR})
add_custom_target(kor_data ALL
  COMMAND ${CMAKE_COMMAND} -E copy_directory ${KOR_NATIVE_BUILD}/data ${KOR_DATA_DIR} VERBATIM)

# The tests that run inside one process, under Wine through the
# cross-compiling emulator. The end-to-end tests run on Linux, against
# korvaden.exe (see `make test-windows`); so do the tests of the tools,
# which are built for Linux only.
if(KOR_WIN_TESTS)
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  set(BUILD_GMOCK ON CACHE BOOL "" FORCE)
  add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
  file(GLOB test_sources CONFIGURE_DEPENDS tests/*.cpp)
  # Left out besides: save_safety_test, whose kills and rival copies run in
  # forked children and whose order of syncs is that of a POSIX file system.
  list(FILTER test_sources EXCLUDE REGEX "/tests/(e2e_[^/]*|launcher_dosbox_test|korpack_test|font_build_test|messages_build_test|art_build_test|savegame_mkgame_test|include_graph_test|save_safety_test)\\.cpp$")
  # The test program starts mkgame for its saved games.
  add_executable(mkgame tools/mkgame/mkgame.cpp)
  target_include_directories(mkgame PRIVATE src)
  set_target_properties(mkgame PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tools)
  # The end-to-end tests start the program through it as Explorer and a
  # terminal do, and read its console.
  add_executable(console_probe tests/win32/console_probe.cpp)
  target_link_options(console_probe PRIVATE -municode)
  set_target_properties(console_probe PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tools)
  add_executable(kortests ${test_sources})
  target_compile_options(kortests PRIVATE -include ${CMAKE_SOURCE_DIR}/tests/windows_compat.h)
  target_link_libraries(kortests PRIVATE kor_shell gtest_main gmock kor_sdl2)
  set_target_properties(kortests PROPERTIES KOR_TEST_SEAMS ON)
  target_compile_definitions(kortests PRIVATE
    KOR_BUILD_DIR="${CMAKE_BINARY_DIR}"
    KOR_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
    KOR_PROGRAM="$<TARGET_FILE:korvaden>")
  add_dependencies(kortests korvaden kor_data mkgame console_probe)
  set_target_properties(kortests PROPERTIES CROSSCOMPILING_EMULATOR ${KOR_WINE_RUN})
  # In KOR_TEST_SHARDS parts that run side by side, each a run of the
  # program under Wine (a Wine start per test would cost more than most
  # tests take), for `ctest --test-dir build-win`; make test-windows runs
  # parts of its own, balanced by what each test costs (windows/test.sh).
  set(KOR_TEST_SHARDS 6 CACHE STRING "Parts the in-process tests run in")
  enable_testing()
  math(EXPR last_shard "${KOR_TEST_SHARDS} - 1")
  foreach(shard RANGE ${last_shard})
    add_test(NAME kortests-${shard} COMMAND kortests --gtest_brief=1)
    set_tests_properties(kortests-${shard} PROPERTIES WORKING_DIRECTORY ${CMAKE_BINARY_DIR}
      ENVIRONMENT "GTEST_TOTAL_SHARDS=${KOR_TEST_SHARDS};GTEST_SHARD_INDEX=${shard};KOR_WINE_DIR=${CMAKE_BINARY_DIR}/wine")
  endforeach()
endif()
