#pragma once

namespace talvorgui {

class MainWindow;

// Where the user left the main window and the master table (size and position) and the border
// beside the results table, kept between sessions in the user's settings of the organisation
// "talvor", application "talvorgui"; config.txt keeps only its own lines.
void restoreWindowPlaces(MainWindow& window);
void keepWindowPlaces(MainWindow& window);

}  // namespace talvorgui
