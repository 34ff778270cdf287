# Mirtalon's two launchers, GEOSCAPE.EXE and TACTICAL.EXE: one nasm source,
# data/mirtalon/launcher.asm, assembled once for each with the name of the
# game's own executable that it starts. The installer tells an installed
# launcher by its size, so a launcher of more than 32767 bytes is refused
# here and never reaches the archive.
#
# Also the stand-in child of the launcher tests (tests/dos/standin.asm),
# assembled into build/dos/.
find_program(KOR_NASM nasm)
if(NOT KOR_NASM)
  message(FATAL_ERROR "nasm is needed to build Mirtalon's launchers (make deps installs it)")
endif()

set(KOR_LAUNCHER_SOURCE ${CMAKE_SOURCE_DIR}/data/mirtalon/launcher.asm)
set(KOR_LAUNCHER_LIMIT 32767)
set(KOR_CHECK_SIZE_SCRIPT ${CMAKE_BINARY_DIR}/check-launcher-size.cmake)
file(WRITE ${KOR_CHECK_SIZE_SCRIPT}
  "file(SIZE \"\${FILE}\" size)\n"
  "if(size GREATER \${LIMIT})\n"
  "  file(REMOVE \"\${FILE}\")\n"
  "  message(FATAL_ERROR \"\${NAME} has \${size} bytes; a launcher may have at most \${LIMIT}\")\n"
  "endif()\n")

set(KOR_LAUNCHER_FILES)
foreach(pair GEOSCAPE.EXE:GEOSCAP.EXE TACTICAL.EXE:TACTIC.EXE)
  string(REPLACE ":" ";" pair ${pair})
  list(GET pair 0 member)
  list(GET pair 1 child)
  set(output ${KOR_DATA_DIR}/${member})
  add_custom_command(
    OUTPUT ${output}
    COMMAND ${KOR_NASM} -f bin -Werror -DCHILD_NAME=${child} -o ${output}.tmp ${KOR_LAUNCHER_SOURCE}
    COMMAND ${CMAKE_COMMAND} -DFILE=${output}.tmp -DNAME=${member} -DLIMIT=${KOR_LAUNCHER_LIMIT}
            -P ${KOR_CHECK_SIZE_SCRIPT}
    COMMAND ${CMAKE_COMMAND} -E rename ${output}.tmp ${output}
    DEPENDS ${KOR_LAUNCHER_SOURCE} ${KOR_CHECK_SIZE_SCRIPT}
    COMMENT "Assembling ${member}"
    VERBATIM)
  list(APPEND KOR_LAUNCHER_FILES ${output})
endforeach()
add_custom_target(kor_launchers DEPENDS ${KOR_LAUNCHER_FILES})

set_property(GLOBAL APPEND PROPERTY KOR_PAK_MEMBERS ${KOR_LAUNCHER_FILES})
set_property(GLOBAL APPEND PROPERTY KOR_PAK_TARGETS kor_launchers)
add_dependencies(kor_data kor_launchers)

set(KOR_STANDIN_SOURCE ${CMAKE_SOURCE_DIR}/tests/dos/standin.asm)
set(KOR_STANDIN_FILE ${CMAKE_BINARY_DIR}/dos/STANDIN.COM)
file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/dos)
add_custom_command(
  OUTPUT ${KOR_STANDIN_FILE}
  COMMAND ${KOR_NASM} -f bin -Werror -o ${KOR_STANDIN_FILE} ${KOR_STANDIN_SOURCE}
  DEPENDS ${KOR_STANDIN_SOURCE}
  COMMENT "Assembling the launcher tests' stand-in child"
  VERBATIM)
add_custom_target(kor_standin DEPENDS ${KOR_STANDIN_FILE})
add_dependencies(kor_data kor_standin)
