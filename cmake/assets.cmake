# Placeholder until the generator lands: an empty table.
add_library(tovrik_asset_table STATIC ${CMAKE_SOURCE_DIR}/cmake/placeholder_asset_table.cpp)
target_link_libraries(tovrik_asset_table PUBLIC tovrik_core)
