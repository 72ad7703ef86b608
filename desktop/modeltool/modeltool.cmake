# The Model Making Tool: the drawing and its transfer into the project (widget-free), and its
# window.
target_sources(talvorgui_core PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/model_drawing.cpp
  ${CMAKE_CURRENT_LIST_DIR}/model_transfer.cpp)
target_sources(talvorgui_widgets PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/drawing_items.cpp
  ${CMAKE_CURRENT_LIST_DIR}/model_tool_window.cpp)
