# The tutorial of the user manual followed on the real program with the real kernel library;
# the program writes the tutorial's screenshots into the build tree, and
# scripts/take_tutorial_screenshots.sh copies them into docs/manual/images.
add_executable(desktop_tutorial_screenshots tutorial/take_tutorial_screenshots.cpp modeltool/tool_driver.cpp)
target_link_libraries(desktop_tutorial_screenshots PRIVATE desktop_test_support)
target_compile_definitions(desktop_tutorial_screenshots PRIVATE TALVOR_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
                                                                TALVORG_PATH="$<TARGET_FILE:talvorg>")
add_dependencies(desktop_tutorial_screenshots talvorg)
set_target_properties(desktop_tutorial_screenshots PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
add_test(NAME desktop_tutorial_screenshots
         COMMAND desktop_tutorial_screenshots ${CMAKE_CURRENT_BINARY_DIR}/tutorial)
set_tests_properties(desktop_tutorial_screenshots PROPERTIES LABELS desktop ENVIRONMENT "${desktop_test_environment}")
