# The document viewer: line breaking and document text in orvcore, the
# dialog and its font measure in orvui.
target_sources(orvcore PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/view_lines.h ${CMAKE_CURRENT_LIST_DIR}/view_lines.cc
  ${CMAKE_CURRENT_LIST_DIR}/view_document.h ${CMAKE_CURRENT_LIST_DIR}/view_document.cc
)
target_sources(orvui PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/view_measure.h ${CMAKE_CURRENT_LIST_DIR}/view_measure.cc
  ${CMAKE_CURRENT_LIST_DIR}/view_dialog.h ${CMAKE_CURRENT_LIST_DIR}/view_dialog.cc
)
