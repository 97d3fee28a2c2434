orv_add_test(extract_test SOURCES extract_test.cc LIBS orvcore)
orv_add_test(extract_ui_test SOURCES extract_ui_test.cc LIBS orvui)
orv_add_test(extract_tool_test SOURCES extract_tool_test.cc LIBS orvcore)
add_dependencies(extract_tool_test orvtool)
