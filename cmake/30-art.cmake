# The item catalogue STORES.DAT and the base table BASE.DAT, members of
# KORVADEN.PAK, built from the text sprites in data/stores/ and data/bases/.
file(GLOB KOR_STORES_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/data/stores/*.txt)
file(GLOB KOR_BASES_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/data/bases/*.txt)
list(SORT KOR_STORES_SOURCES)
list(SORT KOR_BASES_SOURCES)

add_custom_command(
  OUTPUT ${KOR_DATA_DIR}/STORES.DAT
  COMMAND mkstores -o ${KOR_DATA_DIR}/STORES.DAT ${KOR_STORES_SOURCES}
  DEPENDS mkstores ${KOR_STORES_SOURCES}
  COMMENT "Building STORES.DAT"
  VERBATIM)
add_custom_target(kor_stores DEPENDS ${KOR_DATA_DIR}/STORES.DAT)

add_custom_command(
  OUTPUT ${KOR_DATA_DIR}/BASE.DAT
  COMMAND mkbasetab -o ${KOR_DATA_DIR}/BASE.DAT ${KOR_BASES_SOURCES}
  DEPENDS mkbasetab ${KOR_BASES_SOURCES}
  COMMENT "Building BASE.DAT"
  VERBATIM)
add_custom_target(kor_basetab DEPENDS ${KOR_DATA_DIR}/BASE.DAT)

set_property(GLOBAL APPEND PROPERTY KOR_PAK_MEMBERS ${KOR_DATA_DIR}/STORES.DAT ${KOR_DATA_DIR}/BASE.DAT)
set_property(GLOBAL APPEND PROPERTY KOR_PAK_TARGETS kor_stores kor_basetab)
add_dependencies(kor_data kor_stores kor_basetab)

# The contact sheet of both members: make -C build art_sheet writes
# build/art-sheet.png.
add_custom_target(art_sheet
  COMMAND artsheet --stores ${KOR_DATA_DIR}/STORES.DAT --bases ${KOR_DATA_DIR}/BASE.DAT
          -o ${CMAKE_BINARY_DIR}/art-sheet.png
  DEPENDS artsheet kor_stores kor_basetab
  VERBATIM)
