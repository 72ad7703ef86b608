# Results side: the widget-free readers and plot geometry with GoogleTest, the results tab, fit
# graph and covariance window with Qt Test. Both call the real kernel library in a temporary
# folder.
add_executable(desktop_results_core_tests results/results_core_test.cpp results/kernel_runner_test.cpp
                                          results/kernel_folder.cpp results/fit_summary_reader_test.cpp
                                          results/parameter_labels_test.cpp)
target_link_libraries(desktop_results_core_tests PRIVATE talvorgui_core GTest::gtest GTest::gtest_main)
target_compile_definitions(desktop_results_core_tests PRIVATE TALVOR_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
                                                              TALVORG_PATH="$<TARGET_FILE:talvorg>")
add_dependencies(desktop_results_core_tests talvorg)
set_target_properties(desktop_results_core_tests PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
gtest_discover_tests(desktop_results_core_tests DISCOVERY_TIMEOUT 60 PROPERTIES LABELS desktop)

talvor_desktop_qt_test(desktop_results_window_test results/results_window_test.cpp)
target_compile_definitions(desktop_results_window_test PRIVATE
  TALVOR_SOURCE_DIR="${CMAKE_SOURCE_DIR}" TALVORG_PATH="$<TARGET_FILE:talvorg>"
  TALVOR_SCREENSHOT_DIR="${CMAKE_CURRENT_BINARY_DIR}/screenshots")
add_dependencies(desktop_results_window_test talvorg)
# A sixteen-experiment run on a 1920x1080 offscreen screen at a scale of 1.5: the windows fit
# and the results tables' columns can be seen; it saves the results tab's screenshot.
add_test(NAME desktop_results_screen_test COMMAND desktop_results_window_test sixteenExperimentsFitTheScreen)
set_tests_properties(desktop_results_screen_test PROPERTIES LABELS desktop ENVIRONMENT
  "${desktop_test_environment};QT_SCALE_FACTOR=1.5;QT_QPA_PLATFORM=offscreen:configfile=${CMAKE_CURRENT_SOURCE_DIR}/support/screen-1920x1080.json")

# The results tab and covariance window built alone on a session, from fixture result files,
# with a fake kernel runner.
talvor_desktop_qt_test(desktop_results_tab_test results/results_tab_test.cpp)
target_compile_definitions(desktop_results_tab_test PRIVATE
  TALVOR_RESULT_FIXTURES="${CMAKE_CURRENT_SOURCE_DIR}/results/fixtures")

# Export of the graphs as PNG, SVG and PDF; the PDF is read back with poppler-utils.
talvor_desktop_qt_test(desktop_graph_export_test results/graph_export_test.cpp)
target_compile_definitions(desktop_graph_export_test PRIVATE
  TALVOR_SOURCE_DIR="${CMAKE_SOURCE_DIR}" TALVORG_PATH="$<TARGET_FILE:talvorg>"
  TALVOR_SCREENSHOT_DIR="${CMAKE_CURRENT_BINARY_DIR}/screenshots")
add_dependencies(desktop_graph_export_test talvorg)

# Screenshots of the standard errors and constants on the results tab and of the confidence
# limits in the covariance window, from the fixtures; docs/screenshots holds the committed copies.
add_executable(desktop_uncertainty_screenshots results/uncertainty_screenshots.cpp)
target_link_libraries(desktop_uncertainty_screenshots PRIVATE desktop_test_support)
target_compile_definitions(desktop_uncertainty_screenshots PRIVATE
  TALVOR_RESULT_FIXTURES="${CMAKE_CURRENT_SOURCE_DIR}/results/fixtures")
set_target_properties(desktop_uncertainty_screenshots PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
add_test(NAME desktop_uncertainty_screenshots
         COMMAND desktop_uncertainty_screenshots ${CMAKE_CURRENT_BINARY_DIR}/screenshots)
set_tests_properties(desktop_uncertainty_screenshots PROPERTIES LABELS desktop
                                                                ENVIRONMENT "${desktop_test_environment}")

# Calculate and the confidence scan on a worker thread with progress and Cancel, on the
# benchmark-sized project and the real kernel library.
talvor_desktop_qt_test(desktop_run_progress_test results/run_progress_test.cpp)
target_compile_definitions(desktop_run_progress_test PRIVATE
  TALVOR_SOURCE_DIR="${CMAKE_SOURCE_DIR}" TALVORG_PATH="$<TARGET_FILE:talvorg>")
target_include_directories(desktop_run_progress_test PRIVATE ${CMAKE_SOURCE_DIR} ${CMAKE_SOURCE_DIR}/tests)
add_dependencies(desktop_run_progress_test talvorg)

# The Monte Carlo and multistart window with the real kernel library on a simulated two-site
# titration; it writes a screenshot of the histogram and scatter.
talvor_desktop_qt_test(desktop_refit_window_test results/refit_window_test.cpp)
target_compile_definitions(desktop_refit_window_test PRIVATE
  TALVOR_SOURCE_DIR="${CMAKE_SOURCE_DIR}" TALVORG_PATH="$<TARGET_FILE:talvorg>"
  TALVOR_SCREENSHOT_DIR="${CMAKE_CURRENT_BINARY_DIR}/screenshots")
target_include_directories(desktop_refit_window_test PRIVATE ${CMAKE_SOURCE_DIR}/tests)
add_dependencies(desktop_refit_window_test talvorg)
