# "Import data..." on the experiment page, compared with the console's `talvor import`.
talvor_desktop_qt_test(desktop_import_test importer/import_dialog_test.cpp)
add_dependencies(desktop_import_test talvor)
target_compile_definitions(desktop_import_test PRIVATE TALVOR_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
                                                       TALVOR_PATH="$<TARGET_FILE:talvor>")
