# The print figure: reading what it shows (widget-free), drawing it with QCustomPlot (Debian's
# libqcustomplot-dev, built for Qt 6, which needs Qt PrintSupport), its window and its command-line form.
find_package(Qt6 REQUIRED COMPONENTS PrintSupport)
find_package(QCustomPlotQt6 REQUIRED)
target_sources(talvorgui_core PRIVATE figure/figure_data.cpp)
target_sources(talvorgui_widgets PRIVATE
  figure/figure_command.cpp
  figure/figure_plot.cpp
  figure/figure_window.cpp)
target_link_libraries(talvorgui_widgets PUBLIC QCustomPlotQt6::QCustomPlotQt6)
