# The screen font TRAZO.FNT, built from its glyph source by tools/mkfont.
set(KOR_FONT_SOURCE ${CMAKE_SOURCE_DIR}/data/font/TRAZO.txt)
set(KOR_FONT_FILE ${KOR_DATA_DIR}/TRAZO.FNT)

add_custom_command(
  OUTPUT ${KOR_FONT_FILE}
  COMMAND mkfont ${KOR_FONT_SOURCE} ${KOR_FONT_FILE}
  DEPENDS mkfont ${KOR_FONT_SOURCE}
  COMMENT "Building TRAZO.FNT"
  VERBATIM)
add_custom_target(kor_font DEPENDS ${KOR_FONT_FILE})

set_property(GLOBAL APPEND PROPERTY KOR_PAK_MEMBERS ${KOR_FONT_FILE})
set_property(GLOBAL APPEND PROPERTY KOR_PAK_TARGETS kor_font)
add_dependencies(kor_data kor_font)

# A picture of the font to look at (not part of the normal build):
#   cmake --build build --target font_sheet   ->  build/font-sheet.png
add_custom_target(font_sheet
  COMMAND fontsheet ${KOR_FONT_FILE} ${CMAKE_BINARY_DIR}/font-sheet.png 3 ${KOR_DATA_DIR}/I-BEAM.CUR
  DEPENDS kor_font kor_cursor fontsheet
  COMMENT "Drawing build/font-sheet.png"
  VERBATIM)
