# The program's layers as static libraries, for a build of a host of its
# own (Windows, the browser): kor_platform from `platform_sources` (that
# host's files in place of the Linux ones), each folder above it linking only
# the one below. With `testing`, a second host layer with the file layer's
# test seams (KOR_TESTING), which a program takes by its property
# KOR_TEST_SEAMS; the shipped program never has them. The header of the
# message numbers comes from the native build's mkmsg.
function(kor_add_layers platform_sources testing)
  add_library(kor_platform STATIC ${platform_sources})
  target_include_directories(kor_platform PUBLIC ${CMAKE_SOURCE_DIR}/src)
  target_link_libraries(kor_platform PRIVATE kor_sdl2 kor_png)
  set(below kor_platform)
  if(testing)
    add_library(kor_platform_testing STATIC ${platform_sources})
    target_include_directories(kor_platform_testing PUBLIC ${CMAKE_SOURCE_DIR}/src)
    target_compile_definitions(kor_platform_testing PRIVATE KOR_TESTING)
    target_link_libraries(kor_platform_testing PRIVATE kor_sdl2 kor_png)
    set(below "$<IF:$<BOOL:$<TARGET_PROPERTY:KOR_TEST_SEAMS>>,kor_platform_testing,kor_platform>")
  endif()
  foreach(layer ${KOR_LAYERS})
    if(layer STREQUAL "platform")
      continue()
    endif()
    file(GLOB layer_sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/${layer}/*.cpp)
    add_library(kor_${layer} STATIC ${layer_sources})
    target_include_directories(kor_${layer} PUBLIC ${CMAKE_SOURCE_DIR}/src)
    target_link_libraries(kor_${layer} PUBLIC ${below})
    set(below kor_${layer})
  endforeach()
  target_include_directories(kor_runtime PUBLIC ${KOR_NATIVE_BUILD}/generated)
endfunction()
