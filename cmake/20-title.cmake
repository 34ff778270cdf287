# The title picture KORVADEN.PCX, drawn by tools/mktitle in the colours of
# docs/palette.md.
set(KOR_TITLE_FILE ${KOR_DATA_DIR}/KORVADEN.PCX)
set(KOR_PALETTE_DOC ${CMAKE_SOURCE_DIR}/docs/palette.md)

add_custom_command(
  OUTPUT ${KOR_TITLE_FILE}
  COMMAND mktitle --palette ${KOR_PALETTE_DOC} --out ${KOR_TITLE_FILE}
  DEPENDS mktitle ${KOR_PALETTE_DOC}
  COMMENT "Drawing KORVADEN.PCX"
  VERBATIM)
add_custom_target(kor_title DEPENDS ${KOR_TITLE_FILE})

set_property(GLOBAL APPEND PROPERTY KOR_PAK_MEMBERS ${KOR_TITLE_FILE})
set_property(GLOBAL APPEND PROPERTY KOR_PAK_TARGETS kor_title)
add_dependencies(kor_data kor_title)

# The whole first screen as the program shows it, with sample texts in the
# screen font (not part of the normal build):
#   cmake --build build --target title_preview   ->  build/title-preview.png
add_custom_target(title_preview
  COMMAND mktitle --palette ${KOR_PALETTE_DOC} --preview ${CMAKE_BINARY_DIR}/title-preview.png
          --font ${KOR_DATA_DIR}/TRAZO.FNT
  DEPENDS mktitle kor_font
  COMMENT "Drawing build/title-preview.png"
  VERBATIM)
