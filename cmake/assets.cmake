# The page: Vite builds web/ into web/dist, and tovrik-asset-gen turns every
# file there into the constant asset table that the program links.
add_subdirectory(${CMAKE_SOURCE_DIR}/tools ${CMAKE_BINARY_DIR}/tools)

set(TOVRIK_GENERATED_DIR ${CMAKE_BINARY_DIR}/generated)
file(MAKE_DIRECTORY ${TOVRIK_GENERATED_DIR})
find_program(TOVRIK_NPM npm REQUIRED)

# Any change to the page's sources, its dependencies or its build settings
# rebuilds the page and regenerates the table.
file(GLOB_RECURSE TOVRIK_WEB_SOURCES CONFIGURE_DEPENDS
  ${CMAKE_SOURCE_DIR}/web/src/*
  ${CMAKE_SOURCE_DIR}/web/public/*)
list(APPEND TOVRIK_WEB_SOURCES
  ${CMAKE_SOURCE_DIR}/web/index.html
  ${CMAKE_SOURCE_DIR}/web/package.json
  ${CMAKE_SOURCE_DIR}/web/package-lock.json
  ${CMAKE_SOURCE_DIR}/web/vite.config.ts
  ${CMAKE_SOURCE_DIR}/web/tsconfig.json)
list(FILTER TOVRIK_WEB_SOURCES EXCLUDE REGEX "/node_modules/")
foreach(optional IN ITEMS package-lock.json tsconfig.json)
  if(NOT EXISTS ${CMAKE_SOURCE_DIR}/web/${optional})
    list(REMOVE_ITEM TOVRIK_WEB_SOURCES ${CMAKE_SOURCE_DIR}/web/${optional})
  endif()
endforeach()

add_custom_command(
  OUTPUT ${TOVRIK_GENERATED_DIR}/embedded_assets.cpp
  COMMAND ${CMAKE_SOURCE_DIR}/tools/build_page.sh ${CMAKE_SOURCE_DIR}/web $<TARGET_FILE:tovrik-asset-gen>
          ${TOVRIK_GENERATED_DIR}/embedded_assets.cpp
  DEPENDS ${TOVRIK_WEB_SOURCES} ${CMAKE_SOURCE_DIR}/tools/build_page.sh tovrik-asset-gen
  COMMENT "Building the page and generating the asset table"
  VERBATIM)

add_library(tovrik_asset_table STATIC ${TOVRIK_GENERATED_DIR}/embedded_assets.cpp)
target_link_libraries(tovrik_asset_table PUBLIC tovrik_platform)

# A small table from tests/fixtures/assets for the unit tests, so that they
# do not depend on the real page's hashed file names.
if(BUILD_TESTING OR NOT DEFINED BUILD_TESTING)
  file(GLOB_RECURSE TOVRIK_FIXTURE_ASSETS CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/fixtures/assets/*)
  add_custom_command(
    OUTPUT ${TOVRIK_GENERATED_DIR}/fixture_assets.cpp
    COMMAND tovrik-asset-gen ${CMAKE_SOURCE_DIR}/tests/fixtures/assets ${TOVRIK_GENERATED_DIR}/fixture_assets.cpp
            fixture_asset_table
    DEPENDS ${TOVRIK_FIXTURE_ASSETS} tovrik-asset-gen
    COMMENT "Generating the fixture asset table"
    VERBATIM)
  add_library(tovrik_fixture_asset_table STATIC ${TOVRIK_GENERATED_DIR}/fixture_assets.cpp)
  target_link_libraries(tovrik_fixture_asset_table PUBLIC tovrik_platform)

endif()
