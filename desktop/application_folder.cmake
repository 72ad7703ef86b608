# The application folder the program expects next to itself, in the build tree (bin/) and
# under an install prefix: the kernel library, the settings tables, config.txt, the icon, and
# the folders data (example data), temp and manual.
set(talvor_app_dir ${CMAKE_RUNTIME_OUTPUT_DIRECTORY})
set(talvor_settings_dir ${PROJECT_SOURCE_DIR}/examples/settings)
set(talvor_default_config "LF=3\r\n\r\n\r\n\r\nRAL= false\r\n")

file(GLOB talvor_settings_tables CONFIGURE_DEPENDS ${talvor_settings_dir}/*.tbl)
file(GLOB talvor_example_data CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/examples/*/*.dat)

foreach(table IN LISTS talvor_settings_tables)
  get_filename_component(name ${table} NAME)
  configure_file(${table} ${talvor_app_dir}/${name} COPYONLY)
endforeach()
foreach(data IN LISTS talvor_example_data)
  get_filename_component(name ${data} NAME)
  configure_file(${data} ${talvor_app_dir}/data/${name} COPYONLY)
endforeach()
configure_file(${CMAKE_CURRENT_SOURCE_DIR}/resources/fileico.ico ${talvor_app_dir}/fileico.ico COPYONLY)
configure_file(${CMAKE_CURRENT_SOURCE_DIR}/resources/manual/manual.txt ${talvor_app_dir}/manual/manual.txt COPYONLY)
file(MAKE_DIRECTORY ${talvor_app_dir}/temp ${talvor_app_dir}/data)
# config.txt belongs to the user once the program has run: it is only created when missing.
if(NOT EXISTS ${talvor_app_dir}/config.txt)
  file(WRITE ${talvor_app_dir}/config.txt "${talvor_default_config}")
endif()

# Installed layout: the application folder as one directory, the desktop entry and the MIME
# type of answer files in the shared data folders.
include(GNUInstallDirs)
set(talvor_install_app_dir ${CMAKE_INSTALL_LIBDIR}/talvorgui)
install(TARGETS talvorgui RUNTIME DESTINATION ${talvor_install_app_dir})
if(TARGET talvorg)
  install(TARGETS talvorg LIBRARY DESTINATION ${talvor_install_app_dir})
endif()
install(FILES ${talvor_settings_tables} resources/fileico.ico DESTINATION ${talvor_install_app_dir})
install(FILES ${talvor_example_data} DESTINATION ${talvor_install_app_dir}/data)
install(FILES resources/manual/manual.txt DESTINATION ${talvor_install_app_dir}/manual)
install(DIRECTORY DESTINATION ${talvor_install_app_dir}/temp)
install(DIRECTORY DESTINATION ${talvor_install_app_dir}/data)
install(CODE "
  set(app \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${talvor_install_app_dir}\")
  if(NOT EXISTS \"\${app}/config.txt\")
    file(WRITE \"\${app}/config.txt\" \"${talvor_default_config}\")
  endif()")
configure_file(resources/talvorgui.desktop.in ${CMAKE_CURRENT_BINARY_DIR}/talvorgui.desktop @ONLY)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/talvorgui.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES resources/talvor-answerfile.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/mime/packages)
