# "Import data..." on the experiment page: the form's logic without widgets, the dialog on top.
target_sources(talvorgui_core PRIVATE ${CMAKE_CURRENT_LIST_DIR}/import_form.cpp)
target_link_libraries(talvorgui_core PUBLIC talvor_import)
target_sources(talvorgui_widgets PRIVATE ${CMAKE_CURRENT_LIST_DIR}/import_dialog.cpp
                                         ${CMAKE_CURRENT_LIST_DIR}/import_launcher.cpp)
