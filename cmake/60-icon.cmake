# The Windows program's icon, KORVADEN.ICO, from data/icon/korvaden.txt
# (built here, with the other data files, for the Windows build to take).
add_custom_command(
  OUTPUT ${KOR_DATA_DIR}/KORVADEN.ICO
  COMMAND mkicon -o ${KOR_DATA_DIR}/KORVADEN.ICO ${CMAKE_SOURCE_DIR}/data/icon/korvaden.txt
  DEPENDS mkicon ${CMAKE_SOURCE_DIR}/data/icon/korvaden.txt
  COMMENT "Building KORVADEN.ICO"
  VERBATIM)
add_custom_target(kor_icon ALL DEPENDS ${KOR_DATA_DIR}/KORVADEN.ICO)
