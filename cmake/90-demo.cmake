# The demo game directory ${KOR_DEMO_DIR} (build/demo/), laid out as a player
# would have it: saved games in GAME_1 to GAME_3 made by tools/mkgame, the
# other slots absent, and the program's own files beside them. No
# KORVADEN.CFG, so the first run opens the settings screen. `make run` starts
# the program there.
set(KOR_DEMO_SEEDS 1998 2001 2005)
set(KOR_DEMO_GAME_FILES SAVEINFO.DAT SOLDIER.DAT BASE.DAT CRAFT.DAT LIGLOB.DAT)
set(KOR_DEMO_OUTPUTS)
foreach(slot RANGE 1 3)
  math(EXPR index "${slot} - 1")
  list(GET KOR_DEMO_SEEDS ${index} seed)
  set(game_dir ${KOR_DEMO_DIR}/GAME_${slot})
  set(outputs)
  foreach(name ${KOR_DEMO_GAME_FILES})
    list(APPEND outputs ${game_dir}/${name})
  endforeach()
  add_custom_command(
    OUTPUT ${outputs}
    COMMAND mkgame ${game_dir} ${seed}
    DEPENDS mkgame
    COMMENT "Making the demo game GAME_${slot}"
    VERBATIM)
  list(APPEND KOR_DEMO_OUTPUTS ${outputs})
endforeach()

# The program's own files are copied when they have been built; a checkout
# whose archive or message files are not built yet still gets its games.
set(KOR_DEMO_PROGRAM_FILES KORVADEN.PAK ESPAÑOL.MSG ENGLISH.MSG DEUTSCHE.MSG)
set(KOR_DEMO_COPY_SCRIPT ${CMAKE_BINARY_DIR}/copy-demo-files.cmake)
file(WRITE ${KOR_DEMO_COPY_SCRIPT}
  "foreach(name ${KOR_DEMO_PROGRAM_FILES})\n"
  "  if(EXISTS \"\${FROM}/\${name}\")\n"
  "    file(COPY_FILE \"\${FROM}/\${name}\" \"\${TO}/\${name}\" ONLY_IF_DIFFERENT)\n"
  "  endif()\n"
  "endforeach()\n")

add_custom_target(kor_demo ALL
  COMMAND ${CMAKE_COMMAND} -E make_directory ${KOR_DEMO_DIR}
  COMMAND ${CMAKE_COMMAND} -DFROM=${KOR_DATA_DIR} -DTO=${KOR_DEMO_DIR} -P ${KOR_DEMO_COPY_SCRIPT}
  DEPENDS ${KOR_DEMO_OUTPUTS}
  COMMENT "Laying out the demo game directory"
  VERBATIM)
if(TARGET kor_pak)
  add_dependencies(kor_demo kor_pak)
endif()
if(TARGET kor_messages)
  add_dependencies(kor_demo kor_messages)
endif()
add_dependencies(kor_data kor_demo)
