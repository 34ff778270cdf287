# The three message files, built from their UTF-8 sources by tools/mkmsg,
# which checks each text against data/messages/roles.txt and, with the
# program's own font, that it fits where it is drawn.
set(KOR_MESSAGE_ROLES ${CMAKE_SOURCE_DIR}/data/messages/roles.txt)
set(KOR_MESSAGE_FILES)

# The names of the message numbers, from the same role table: the header
# runtime/message_numbers.h in the build tree, which every layer from
# runtime up (and whatever links them) finds on its include path. mkmsg
# links only the host layer, so that it can be built before runtime.
set(KOR_GENERATED_DIR ${CMAKE_BINARY_DIR}/generated)
set(KOR_MESSAGE_HEADER ${KOR_GENERATED_DIR}/runtime/message_numbers.h)
file(MAKE_DIRECTORY ${KOR_GENERATED_DIR}/runtime)
add_custom_command(
  OUTPUT ${KOR_MESSAGE_HEADER}
  COMMAND mkmsg --roles ${KOR_MESSAGE_ROLES} --header ${KOR_MESSAGE_HEADER}
  DEPENDS mkmsg ${KOR_MESSAGE_ROLES}
  COMMENT "Writing runtime/message_numbers.h"
  VERBATIM)
add_custom_target(kor_message_numbers DEPENDS ${KOR_MESSAGE_HEADER})
add_dependencies(kor_runtime kor_message_numbers)
target_include_directories(kor_runtime PUBLIC ${KOR_GENERATED_DIR})

set(KOR_MESSAGE_FONT_ARGS)
set(KOR_MESSAGE_FONT_DEPENDS)
if(TARGET kor_font)
  set(KOR_MESSAGE_FONT_ARGS --font ${KOR_DATA_DIR}/TRAZO.FNT)
  set(KOR_MESSAGE_FONT_DEPENDS kor_font ${KOR_DATA_DIR}/TRAZO.FNT)
else()
  message(WARNING "No font target: the message files are built without checking their widths")
endif()

set(KOR_MESSAGE_LANGUAGES es en de)
set(KOR_MESSAGE_NAMES ESPAÑOL.MSG ENGLISH.MSG DEUTSCHE.MSG)
foreach(index RANGE 2)
  list(GET KOR_MESSAGE_LANGUAGES ${index} language)
  list(GET KOR_MESSAGE_NAMES ${index} file_name)
  set(source ${CMAKE_SOURCE_DIR}/data/messages/${language}.txt)
  set(output ${KOR_DATA_DIR}/${file_name})
  add_custom_command(
    OUTPUT ${output}
    COMMAND mkmsg --roles ${KOR_MESSAGE_ROLES} ${KOR_MESSAGE_FONT_ARGS} --out ${output} ${source}
    DEPENDS mkmsg ${source} ${KOR_MESSAGE_ROLES} ${KOR_MESSAGE_FONT_DEPENDS}
    COMMENT "Building ${file_name}"
    VERBATIM)
  list(APPEND KOR_MESSAGE_FILES ${output})
endforeach()

add_custom_target(kor_messages DEPENDS ${KOR_MESSAGE_FILES})
# The Windows build takes the header from here, with the data files.
add_dependencies(kor_data kor_messages kor_message_numbers)

# Pictures of every measured text in the room it has (not part of the normal
# build):  cmake --build build --target message_sheets  ->  build/messages-es-1.png ...
if(TARGET kor_font)
  set(KOR_MESSAGE_SHEET_COMMANDS)
  foreach(language ${KOR_MESSAGE_LANGUAGES})
    list(APPEND KOR_MESSAGE_SHEET_COMMANDS
      COMMAND mkmsg --roles ${KOR_MESSAGE_ROLES} ${KOR_MESSAGE_FONT_ARGS}
              --sheet ${CMAKE_BINARY_DIR}/messages-${language}
              ${CMAKE_SOURCE_DIR}/data/messages/${language}.txt)
  endforeach()
  add_custom_target(message_sheets
    ${KOR_MESSAGE_SHEET_COMMANDS}
    DEPENDS kor_font mkmsg
    COMMENT "Drawing build/messages-*.png"
    VERBATIM)
endif()
