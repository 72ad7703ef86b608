# Results side: reading a run's result files, the fit graph and the confidence scan. The logic
# goes into the widget-free core, the windows into the widgets layer.
target_sources(talvorgui_core PRIVATE
  results/confidence_scan.cpp
  results/fit_plot.cpp
  results/fit_summary_reader.cpp
  results/result_files.cpp
  results/result_transfer.cpp
  results/results_summary.cpp)

target_sources(talvorgui_widgets PRIVATE
  results/covariance_window.cpp
  results/fit_graph_window.cpp
  results/plot_view.cpp
  results/results_tab.cpp
  results/uncertainty_panel.cpp)
