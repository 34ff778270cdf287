# The resource archive KORVADEN.PAK, packed by tools/korpack from every member
# that the topic files have registered (see 00-data.cmake). Members that are
# not registered yet are simply not in it.
get_property(KOR_PAK_MEMBER_FILES GLOBAL PROPERTY KOR_PAK_MEMBERS)
get_property(KOR_PAK_MEMBER_TARGETS GLOBAL PROPERTY KOR_PAK_TARGETS)
set(KOR_PAK_FILE ${KOR_DATA_DIR}/KORVADEN.PAK)

add_custom_command(
  OUTPUT ${KOR_PAK_FILE}
  COMMAND korpack pack ${KOR_PAK_FILE} ${KOR_PAK_MEMBER_FILES}
  DEPENDS korpack ${KOR_PAK_MEMBER_FILES}
  COMMENT "Packing KORVADEN.PAK"
  VERBATIM)
add_custom_target(kor_pak DEPENDS ${KOR_PAK_FILE})
if(KOR_PAK_MEMBER_TARGETS)
  add_dependencies(kor_pak ${KOR_PAK_MEMBER_TARGETS})
endif()
add_dependencies(kor_data kor_pak)

# A contact sheet of the art in the archive (not part of the normal build):
#   cmake --build build --target pak_sheet   ->  build/pak-sheet.png
add_custom_target(pak_sheet
  COMMAND korpack sheet ${KOR_PAK_FILE} ${CMAKE_BINARY_DIR}/pak-sheet.png
  DEPENDS kor_pak korpack
  COMMENT "Drawing build/pak-sheet.png"
  VERBATIM)
