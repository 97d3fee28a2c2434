# Extraction: names, copying and the external volume in orvcore; the
# Extract and Mount Volume dialogs and launching in orvui.
target_sources(orvcore PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/display_name.h ${CMAKE_CURRENT_LIST_DIR}/display_name.cc
  ${CMAKE_CURRENT_LIST_DIR}/extract.h ${CMAKE_CURRENT_LIST_DIR}/extract.cc
  ${CMAKE_CURRENT_LIST_DIR}/extract_copy.h ${CMAKE_CURRENT_LIST_DIR}/extract_copy.cc
  ${CMAKE_CURRENT_LIST_DIR}/extract_volume.h ${CMAKE_CURRENT_LIST_DIR}/extract_volume.cc
  ${CMAKE_CURRENT_LIST_DIR}/drag_out.h ${CMAKE_CURRENT_LIST_DIR}/drag_out.cc
)
target_sources(orvui PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/extract_dialog.h ${CMAKE_CURRENT_LIST_DIR}/extract_dialog.cc
  ${CMAKE_CURRENT_LIST_DIR}/mount_volume.h ${CMAKE_CURRENT_LIST_DIR}/mount_volume.cc
  ${CMAKE_CURRENT_LIST_DIR}/extract_command.h ${CMAKE_CURRENT_LIST_DIR}/extract_command.cc
)
