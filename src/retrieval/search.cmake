# Search: Find and the text scan in orvcore, the Search dialog in orvui.
target_sources(orvcore PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/search.h ${CMAKE_CURRENT_LIST_DIR}/search.cc
  ${CMAKE_CURRENT_LIST_DIR}/search_text.h ${CMAKE_CURRENT_LIST_DIR}/search_text.cc
)
target_sources(orvui PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/search_dialog.h ${CMAKE_CURRENT_LIST_DIR}/search_dialog.cc
)
