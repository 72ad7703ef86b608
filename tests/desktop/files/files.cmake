# Writing, loading and running a project. The writer's test links the kernel, whose own readers
# must accept what the desktop writes; the install-path test runs the kernel library built here.
add_executable(desktop_files_tests
  ${CMAKE_CURRENT_LIST_DIR}/answer_file_writer_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/answer_file_loader_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/mixed_links_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/long_install_path_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/project_paths_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/simulation_grid_test.cpp)
target_link_libraries(desktop_files_tests PRIVATE talvorgui_core talvor_kernel GTest::gtest GTest::gtest_main)
target_include_directories(desktop_files_tests PRIVATE ${CMAKE_CURRENT_LIST_DIR}/.. ${CMAKE_SOURCE_DIR}/tests)
target_compile_definitions(desktop_files_tests PRIVATE TALVOR_EXAMPLES_DIR="${CMAKE_SOURCE_DIR}/examples"
                                                         TALVOR_DESKTOP_FIXTURES="${CMAKE_CURRENT_LIST_DIR}/fixtures"
                                                         TALVOR_KERNEL_LIBRARY="$<TARGET_FILE:talvorg>")
add_dependencies(desktop_files_tests talvorg)
set_target_properties(desktop_files_tests PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
gtest_discover_tests(desktop_files_tests DISCOVERY_TIMEOUT 60 PROPERTIES LABELS desktop)

# Save, load and Calculate through the real window, running the kernel library built here.
talvor_desktop_qt_test(desktop_project_files_test ${CMAKE_CURRENT_LIST_DIR}/project_files_test.cpp)
target_compile_definitions(desktop_project_files_test PRIVATE TALVOR_KERNEL_LIBRARY="$<TARGET_FILE:talvorg>"
                                                              TALVOR_EXAMPLES_DIR="${CMAKE_SOURCE_DIR}/examples")
add_dependencies(desktop_project_files_test talvorg)

# The desktop as a scientist uses it: projects outside the program's folder, a project loaded
# after another was saved, examples run from the command line, the console kernel as reference.
talvor_desktop_qt_test(desktop_project_safety_test ${CMAKE_CURRENT_LIST_DIR}/project_safety_test.cpp)
target_compile_definitions(desktop_project_safety_test PRIVATE TALVOR_KERNEL_LIBRARY="$<TARGET_FILE:talvorg>"
                                                               TALVOR_CONSOLE="$<TARGET_FILE:talvor>"
                                                               TALVOR_EXAMPLES_DIR="${CMAKE_SOURCE_DIR}/examples"
                                                               TALVOR_SCREENSHOT_DIR="${CMAKE_BINARY_DIR}/tests/desktop/screenshots")
add_dependencies(desktop_project_safety_test talvorg talvor)
