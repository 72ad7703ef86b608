# Model Making Tool: the drawing's rules and the transfer with GoogleTest, the window with Qt
# Test, and a screenshot of a small drawn model.
add_executable(desktop_modeltool_core_tests
  modeltool/model_drawing_test.cpp
  modeltool/model_transfer_test.cpp)
target_link_libraries(desktop_modeltool_core_tests PRIVATE talvorgui_core GTest::gtest GTest::gtest_main)
set_target_properties(desktop_modeltool_core_tests PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
gtest_discover_tests(desktop_modeltool_core_tests DISCOVERY_TIMEOUT 60 PROPERTIES LABELS desktop)

talvor_desktop_qt_test(desktop_model_tool_window_test modeltool/model_tool_window_test.cpp)
target_sources(desktop_model_tool_window_test PRIVATE modeltool/tool_driver.cpp)

# The test writes the picture into the build tree; docs/screenshots/model-tool.png is the
# committed copy.
add_executable(desktop_model_tool_screenshot modeltool/model_tool_screenshot.cpp modeltool/tool_driver.cpp)
target_link_libraries(desktop_model_tool_screenshot PRIVATE desktop_test_support)
set_target_properties(desktop_model_tool_screenshot PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
add_test(NAME desktop_model_tool_screenshot
         COMMAND desktop_model_tool_screenshot ${CMAKE_CURRENT_BINARY_DIR}/screenshots)
set_tests_properties(desktop_model_tool_screenshot PROPERTIES LABELS desktop
                     ENVIRONMENT "${desktop_test_environment}")
