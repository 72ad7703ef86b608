# Writing, loading and running a project, and the simulation experiments.
target_sources(talvorgui_core PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/answer_file_writer.cpp
  ${CMAKE_CURRENT_LIST_DIR}/answer_file_loader.cpp
  ${CMAKE_CURRENT_LIST_DIR}/project_files.cpp
  ${CMAKE_CURRENT_LIST_DIR}/session.cpp
  ${CMAKE_CURRENT_LIST_DIR}/simulation_grid.cpp)
target_sources(talvorgui_widgets PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/run_progress.cpp
  ${CMAKE_CURRENT_LIST_DIR}/simulation_panel.cpp)
