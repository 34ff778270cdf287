# The umbrella target of every built data file. Topic files add their outputs
# with add_dependencies(kor_data <their target>).
add_custom_target(kor_data ALL)

# Members of KORVADEN.PAK: a topic file that builds a member registers it with
#   set_property(GLOBAL APPEND PROPERTY KOR_PAK_MEMBERS ${KOR_DATA_DIR}/NAME.EXT)
#   set_property(GLOBAL APPEND PROPERTY KOR_PAK_TARGETS <its custom target>)
# and the packing rule (80-pack.cmake) packs every registered member.
# Topic files are included in name order: 10-font, 10-cursor, 20-title,
# 30-art, 40-messages, 50-mirtalon, 80-pack, 90-demo.
