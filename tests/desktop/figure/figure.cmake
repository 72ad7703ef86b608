# The print figure made by talvorgui --figure after real runs of the console kernel, and its
# window.
talvor_desktop_qt_test(desktop_figure_test figure/figure_test.cpp)
target_compile_definitions(desktop_figure_test PRIVATE TALVOR_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
                                                       TALVOR_PATH="$<TARGET_FILE:talvor>"
                                                       TALVORGUI_PATH="$<TARGET_FILE:talvorgui>"
                                                       TALVOR_SCREENSHOT_DIR="${CMAKE_CURRENT_BINARY_DIR}/screenshots")
add_dependencies(desktop_figure_test talvor talvorgui)
