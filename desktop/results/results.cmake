# Results side: reading a run's result files, the fit graph and the confidence scan. The logic
# goes into the widget-free core, the windows into the widgets layer.
target_sources(talvorgui_core PRIVATE
  results/confidence_scan.cpp
  results/correlation_table.cpp
  results/fit_plot.cpp
  results/fit_summary_reader.cpp
  results/graph_figure.cpp
  results/parameter_labels.cpp
  results/result_files.cpp
  results/result_transfer.cpp
  results/refit_samples.cpp
  results/results_summary.cpp
  results/sign_note.cpp)

target_sources(talvorgui_widgets PRIVATE
  results/compare_window.cpp
  results/correlation_view.cpp
  results/covariance_window.cpp
  results/fit_graph_window.cpp
  results/fit_to_screen.cpp
  results/graph_export.cpp
  results/graph_export_bar.cpp
  results/plot_painter.cpp
  results/plot_view.cpp
  results/refit_window.cpp
  results/results_tab.cpp
  results/uncertainty_panel.cpp)

# Graphs are exported as SVG through Qt SVG (Debian's qt6-svg-dev) and as PDF and PNG through
# Qt GUI.
find_package(Qt6 REQUIRED COMPONENTS Svg)
target_link_libraries(talvorgui_widgets PUBLIC Qt6::Svg)
