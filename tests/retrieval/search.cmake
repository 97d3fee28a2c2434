# Find and its text scan (core), and the Search dialog.
orv_add_test(search_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/search_test.cc ${CMAKE_CURRENT_LIST_DIR}/search_text_test.cc
  LIBS orvcore)
orv_add_test(search_dialog_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/search_dialog_test.cc
  LIBS orvui Qt6::Test)
orv_add_test(search_tool_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/search_tool_test.cc
  LIBS orvcore Qt6::Core)
add_dependencies(search_tool_test orvtool)
