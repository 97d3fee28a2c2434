orv_add_test(view_core_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/view_lines_test.cc ${CMAKE_CURRENT_LIST_DIR}/view_document_test.cc
  LIBS orvcore Qt6::Core)
orv_add_test(view_dialog_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/view_dialog_test.cc
  LIBS orvui Qt6::Test)
orv_add_test(view_tool_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/view_tool_test.cc
  LIBS Qt6::Core)
add_dependencies(view_tool_test orvtool)
orv_add_test(view_command_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/view_command_test.cc
  LIBS orvui Qt6::Test)
