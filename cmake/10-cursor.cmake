# The text cursor I-BEAM.CUR, built from its picture source by tools/mkcursor.
set(KOR_CURSOR_SOURCE ${CMAKE_SOURCE_DIR}/data/cursor/I-BEAM.txt)
set(KOR_CURSOR_FILE ${KOR_DATA_DIR}/I-BEAM.CUR)

add_custom_command(
  OUTPUT ${KOR_CURSOR_FILE}
  COMMAND mkcursor ${KOR_CURSOR_SOURCE} ${KOR_CURSOR_FILE}
  DEPENDS mkcursor ${KOR_CURSOR_SOURCE}
  COMMENT "Building I-BEAM.CUR"
  VERBATIM)
add_custom_target(kor_cursor DEPENDS ${KOR_CURSOR_FILE})

set_property(GLOBAL APPEND PROPERTY KOR_PAK_MEMBERS ${KOR_CURSOR_FILE})
set_property(GLOBAL APPEND PROPERTY KOR_PAK_TARGETS kor_cursor)
add_dependencies(kor_data kor_cursor)
