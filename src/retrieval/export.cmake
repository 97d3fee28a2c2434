# Export and the folder's digest: the rules in orvcore, the Export Folder
# window in orvui.
find_package(OpenSSL REQUIRED COMPONENTS Crypto)
target_sources(orvcore PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/folder_digest.h ${CMAKE_CURRENT_LIST_DIR}/folder_digest.cc
  ${CMAKE_CURRENT_LIST_DIR}/export_names.h ${CMAKE_CURRENT_LIST_DIR}/export_names.cc
  ${CMAKE_CURRENT_LIST_DIR}/export.h ${CMAKE_CURRENT_LIST_DIR}/export.cc
)
target_link_libraries(orvcore PUBLIC OpenSSL::Crypto)
target_sources(orvui PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/export_dialog.h ${CMAKE_CURRENT_LIST_DIR}/export_dialog.cc
)
