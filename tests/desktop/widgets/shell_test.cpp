#include <QAction>
#include <QDialog>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QSplitter>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTextEdit>
#include <QTimer>
#include <memory>

#include "project/experiments_tab.h"
#include "shell/main_window.h"
#include "shell/startup.h"
#include "support/grid_text.h"
#include "support/recording_dialogs.h"

using namespace talvorgui;

// Start-up, configuration, menus and exit of the desktop program, in a fresh application
// folder with the answer-file type registered in a test data folder.
class ShellTest : public QObject {
  Q_OBJECT

 private slots:
  void init();
  void cleanup();
  void startsWithDefaultsInEmptyFolder();
  void reportsMissingLibraryAndCrashTraces();
  void findsLibraryInApplicationFolder();
  void registersAnswerFileType();
  void runAfterLoadIgnoresCase();
  void exitWritesFiveLines();
  void shortRecentEntryIsIgnored();
  void recentEntryAndCommandLineLoadWholePath();
  void menusCarryAccessKeysAndShortcut();
  void helpOpensManualAndPage();
  void advancedOptionsShowViewers();
  void viewersNeedTheirFiles();
  void aboutShowsVersion();
  void numbersUseProgramSeparatorsWhileRunning();
  void closeControlDoesNotWriteConfig();
  void windowPlacesAreKeptInUserSettings();

 private:
  void writeFile(const QString& name, const QByteArray& content);
  QByteArray readFile(const QString& name);
  void start(const QString& commandLine = QString());
  QAction* action(const QString& name) { return window_->findChild<QAction*>(name); }

  std::unique_ptr<QTemporaryDir> folder_;
  std::unique_ptr<QTemporaryDir> dataHome_;
  std::unique_ptr<QTemporaryDir> settingsHome_;
  RecordingDialogs dialogs_;
  RecordingOpener opener_;
  std::unique_ptr<MainWindow> window_;
};

// The window is not built here; each test calls start() itself after writing the files start-up
// should find.
void ShellTest::init() {
  folder_ = std::make_unique<QTemporaryDir>();
  dataHome_ = std::make_unique<QTemporaryDir>();
  // The user's own settings are never read or written by a test.
  settingsHome_ = std::make_unique<QTemporaryDir>();
  // Redirected before any window exists, so all QSettings writes in the user scope land in the
  // temporary folder.
  QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settingsHome_->path());
  dialogs_ = RecordingDialogs();
  opener_ = RecordingOpener();
}

void ShellTest::cleanup() { window_.reset(); }

// A failed open is recorded as a test failure, and QVERIFY then returns from this helper only, not
// from the calling test.
void ShellTest::writeFile(const QString& name, const QByteArray& content) {
  QFile file(folder_->filePath(name));
  QVERIFY(file.open(QIODevice::WriteOnly));
  file.write(content);
}

// A missing or unreadable file gives an empty array, so a comparison with the expected content
// fails instead of throwing.
QByteArray ShellTest::readFile(const QString& name) {
  QFile file(folder_->filePath(name));
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A zero splash time keeps start-up from waiting, and disabling the cache refresh leaves the
// desktop's caches untouched; the remaining options point at the test's temporary folders.
void ShellTest::start(const QString& commandLine) {
  StartupOptions options;
  options.applicationFolder = folder_->path();
  options.commandLine = commandLine;
  options.dataHome = dataHome_->path();
  options.splashTime = std::chrono::milliseconds(0);
  options.refreshDesktopCaches = false;
  window_ = startUp(options, dialogs_, opener_);
}

// An empty folder yields the default config: "LF=3", three empty recent entries, and "RAL= false".
// The title keeps its trailing space.
void ShellTest::startsWithDefaultsInEmptyFolder() {
  start();
  QVERIFY(window_->isVisible());
  QCOMPARE(window_->objectName(), QStringLiteral("form1"));
  QCOMPARE(window_->windowTitle(), QStringLiteral("GUI for TALVOR "));
  auto* tabs = named<QTabWidget>(window_.get(), QStringLiteral("SSTab1"));
  QCOMPARE(tabs->count(), 4);
  const QStringList captions{"Model-1", "Experiment-2", "Experimental Parameters -3", "Results/Analysis-4"};
  for (int i = 0; i < 4; ++i) QCOMPARE(tabs->tabText(i), captions[i]);
  QCOMPARE(tabs->currentIndex(), 0);
  for (int i = 0; i < 4; ++i)
    QCOMPARE(named<QPushButton>(window_.get(), QStringLiteral("CmdExit_%1").arg(i))->text(), QStringLiteral("EXIT"));
  QCOMPARE(readFile(QStringLiteral("config.txt")), QByteArray("LF=3\r\n\r\n\r\n\r\nRAL= false\r\n"));
  QVERIFY(QFileInfo(folder_->filePath(QStringLiteral("data"))).isDir());
  QVERIFY(QFileInfo(folder_->filePath(QStringLiteral("temp"))).isDir());
  QCOMPARE(named<QLineEdit>(window_.get(), QStringLiteral("txtlocation"))->text(), folder_->path() + "/data");
  QCOMPARE(window_->experimentsTab()->folder(), folder_->path() + "/data");
  // The working directory is compared by canonical path, because the temporary path may reach the
  // folder through a symbolic link.
  QCOMPARE(QDir::currentPath(), QDir(folder_->path()).canonicalPath());
  QCOMPARE(window_->project().solver, 0);
}

// Start-up reports the missing library first and the crash second, quoting only the first line of
// fort.102. It then deletes all three trace and log files.
void ShellTest::reportsMissingLibraryAndCrashTraces() {
  writeFile(QStringLiteral("fort.102"), "forrtl: severe (174): SIGSEGV\r\nsecond line\r\n");
  writeFile(QStringLiteral("fort.101"), "trace");
  writeFile(QStringLiteral("output.txt"), "old log");
  start();
  const QString folder = folder_->path();
  QCOMPARE(dialogs_.messages,
           (QStringList{"No libtalvorg.so found in: " + folder + " Please copy libtalvorg.so to path.",
                        "There appears to have been a crash of the DLL.  First line of error file:forrtl: severe "
                        "(174): SIGSEGV"}));
  QCOMPARE(named<QLineEdit>(window_.get(), QStringLiteral("txtexec"))->text(),
           QStringLiteral("LIBTALVORG.SO does not exist in Application directory!"));
  for (const char* name : {"fort.102", "fort.101", "output.txt"}) QVERIFY(!QFile::exists(folder_->filePath(name)));
}

// An empty file is enough: only its presence is checked, and the full path shows as both text and
// tooltip.
void ShellTest::findsLibraryInApplicationFolder() {
  writeFile(QStringLiteral("libtalvorg.so"), QByteArray());
  start();
  QVERIFY(dialogs_.messages.isEmpty());
  auto* exec = named<QLineEdit>(window_.get(), QStringLiteral("txtexec"));
  QCOMPARE(exec->text(), folder_->filePath(QStringLiteral("libtalvorg.so")));
  QCOMPARE(exec->toolTip(), exec->text());
}

// Registration writes a MIME package that claims "*.ans" and a desktop entry that runs the quoted
// program path with %f, both under the data home.
void ShellTest::registersAnswerFileType() {
  start();
  QFile mime(dataHome_->filePath(QStringLiteral("mime/packages/talvor-answerfile.xml")));
  QVERIFY(mime.open(QIODevice::ReadOnly));
  QVERIFY(mime.readAll().contains("<glob pattern=\"*.ans\"/>"));
  QFile entry(dataHome_->filePath(QStringLiteral("applications/talvorgui.desktop")));
  QVERIFY(entry.open(QIODevice::ReadOnly));
  const QByteArray text = entry.readAll();
  QVERIFY(text.contains("Exec=\"" + folder_->filePath(QStringLiteral("talvorgui")).toUtf8() + "\" %f"));
  QVERIFY(text.contains("MimeType=application/x-talvor-answerfile;"));
}

// "TRUE" in capitals still checks Run after load. Recent entries carry "&n " access-key prefixes,
// and an empty entry still shows its "&2 " prefix.
void ShellTest::runAfterLoadIgnoresCase() {
  writeFile(QStringLiteral("config.txt"), "LF=3\r\n/data/one.ans\r\n\r\n\r\nRAL= TRUE\r\n");
  start();
  QVERIFY(action(QStringLiteral("RAL"))->isChecked());
  QCOMPARE(action(QStringLiteral("mnurecentfile_0"))->text(), QStringLiteral("&1 /data/one.ans"));
  QCOMPARE(action(QStringLiteral("mnurecentfile_1"))->text(), QStringLiteral("&2 "));
}

// The input has LF endings, "LF=1" and a single recent entry; exit rewrites the file as "LF=3"
// with CRLF endings, pads it to three recent entries, and keeps "RAL= true" as written.
void ShellTest::exitWritesFiveLines() {
  writeFile(QStringLiteral("config.txt"), "LF=1\n/data/one.ans\nRAL= true\n");
  start();
  QSignalSpy ended(window_.get(), &MainWindow::programEnded);
  QTest::mouseClick(named<QPushButton>(window_.get(), QStringLiteral("CmdExit_0")), Qt::LeftButton);
  QCOMPARE(readFile(QStringLiteral("config.txt")), QByteArray("LF=3\r\n/data/one.ans\r\n\r\n\r\nRAL= true\r\n"));
  QCOMPARE(ended.count(), 1);
  QVERIFY(!window_->isVisible());
}

// The 10-character caption "&1 /a/b.an" and the empty third entry request nothing and leave Reload
// disabled. "&2 /a/bc.ans" (12 characters) is requested with its prefix removed.
void ShellTest::shortRecentEntryIsIgnored() {
  writeFile(QStringLiteral("config.txt"), "LF=3\r\n/a/b.an\r\n/a/bc.ans\r\n\r\nRAL= false\r\n");
  start();
  QSignalSpy requested(window_.get(), &MainWindow::answerFileRequested);
  action(QStringLiteral("mnurecentfile_0"))->trigger();  // "&1 /a/b.an", 10 characters
  action(QStringLiteral("mnurecentfile_2"))->trigger();  // empty
  QCOMPARE(requested.count(), 0);
  QVERIFY(!named<QPushButton>(window_.get(), QStringLiteral("cmdreload"))->isEnabled());
  action(QStringLiteral("mnurecentfile_1"))->trigger();
  QCOMPARE(requested.count(), 1);
  QCOMPARE(requested.front().front().toString(), QStringLiteral("/a/bc.ans"));
}

// The path contains spaces, so this checks that both the command line and a recent entry pass the
// whole path.
void ShellTest::recentEntryAndCommandLineLoadWholePath() {
  const QString path = QStringLiteral("/home/user/my projects/first run.ans");
  writeFile(QStringLiteral("config.txt"), "LF=3\r\n" + path.toUtf8() + "\r\n\r\n\r\nRAL= false\r\n");
  StartupOptions options;
  options.applicationFolder = folder_->path();
  options.commandLine = path;
  options.dataHome = dataHome_->path();
  options.splashTime = std::chrono::milliseconds(0);
  options.refreshDesktopCaches = false;
  QStringList requested;
  // The hook runs on the new window before start-up handles the command line, so the connection is
  // in place when the command-line load is requested.
  options.windowCreated = [&requested](MainWindow& window) {
    connect(&window, &MainWindow::answerFileRequested, [&requested](const QString& p) { requested << p; });
  };
  window_ = startUp(options, dialogs_, opener_);
  QCOMPARE(requested, QStringList{path});
  QVERIFY(named<QPushButton>(window_.get(), QStringLiteral("cmdreload"))->isEnabled());

  // Loading from a recent entry must clear any earlier error text.
  named<QTextEdit>(window_.get(), QStringLiteral("txterrors"))->setPlainText(QStringLiteral("old errors"));
  action(QStringLiteral("mnurecentfile_0"))->trigger();
  QCOMPARE(requested, (QStringList{path, path}));
  QCOMPARE(named<QTextEdit>(window_.get(), QStringLiteral("txterrors"))->toPlainText(), QString());

  // A loaded path already listed leaves the list as it is; a new one goes on top.
  window_->rememberLoadedFile(path);
  QCOMPARE(action(QStringLiteral("mnurecentfile_0"))->text(), "&1 " + path);
  window_->rememberLoadedFile(QStringLiteral("/data/second.ans"));
  QCOMPARE(action(QStringLiteral("mnurecentfile_0"))->text(), QStringLiteral("&1 /data/second.ans"));
  QCOMPARE(action(QStringLiteral("mnurecentfile_1"))->text(), "&2 " + path);
}

// Every menu caption carries an '&' access key, Enable Adv. Options and Run after load are
// checkable, and the manual is bound to Ctrl+H.
void ShellTest::menusCarryAccessKeysAndShortcut() {
  start();
  const QList<QPair<QString, QString>> captions{{"loadingfile", "&Load answerfile"},
                                                {"quit", "&Exit"},
                                                {"Options", "&Enable Adv. Options"},
                                                {"RAL", "&Run after load"},
                                                {"update", "&Check for updates (Website)"},
                                                {"manual", "&Manual"},
                                                {"about", "&About"}};
  for (const auto& [name, caption] : captions) QCOMPARE(action(name)->text(), caption);
  QVERIFY(action(QStringLiteral("Options"))->isCheckable());
  QVERIFY(!action(QStringLiteral("Options"))->isChecked());
  QVERIFY(action(QStringLiteral("RAL"))->isCheckable());
  // File > Load answerfile does what the button "Load Answer file" does.
  QSignalSpy load(window_.get(), &MainWindow::loadAnswerFileClicked);
  action(QStringLiteral("loadingfile"))->trigger();
  QCOMPARE(load.count(), 1);
  QCOMPARE(named<QPushButton>(window_.get(), QStringLiteral("CmdLoad"))->toolTip(),
           QStringLiteral("loads  file containing location of experimental data and model (usually *.ans)"));
  QCOMPARE(action(QStringLiteral("manual"))->shortcut(), QKeySequence(QStringLiteral("Ctrl+H")));
  QCOMPARE(action(QStringLiteral("mnurecentfile_0"))->text(), QStringLiteral("&1 "));
}

// The window must be active for the shortcut to reach its action. The first URL opened is the
// manual folder and the second is a web page with an http or https scheme.
void ShellTest::helpOpensManualAndPage() {
  start();
  window_->activateWindow();
  QVERIFY(QTest::qWaitForWindowActive(window_.get()));
  QTest::keySequence(window_.get(), QKeySequence(QStringLiteral("Ctrl+H")));
  QCOMPARE(opener_.opened, QList<QUrl>{QUrl::fromLocalFile(folder_->path() + QStringLiteral("/manual"))});
  action(QStringLiteral("update"))->trigger();
  QCOMPARE(opener_.opened.size(), 2);
  QVERIFY(opener_.opened.back().scheme().startsWith(QStringLiteral("http")));
}

// Each trigger toggles the same three widgets together: hidden, then shown, then hidden again.
void ShellTest::advancedOptionsShowViewers() {
  start();
  const QStringList names{"cmdEditAns", "cmdeditmodel", "lbladvoptions"};
  for (const QString& name : names) QVERIFY(named<QWidget>(window_.get(), name)->isHidden());
  action(QStringLiteral("Options"))->trigger();
  QVERIFY(action(QStringLiteral("Options"))->isChecked());
  for (const QString& name : names) QVERIFY(!named<QWidget>(window_.get(), name)->isHidden());
  action(QStringLiteral("Options"))->trigger();
  for (const QString& name : names) QVERIFY(named<QWidget>(window_.get(), name)->isHidden());
}

// The answer copy needs the library file, the model copy a saved answer file.
void ShellTest::viewersNeedTheirFiles() {
  // With the library present, the answer viewer opens t.ans in the application folder. The model
  // viewer refuses until a saved answer file exists, and after that it opens tm.ans.
  writeFile(QStringLiteral("libtalvorg.so"), QByteArray());
  start();
  action(QStringLiteral("Options"))->trigger();
  named<QPushButton>(window_.get(), QStringLiteral("cmdEditAns"))->click();
  QCOMPARE(opener_.opened, QList<QUrl>{QUrl::fromLocalFile(folder_->filePath(QStringLiteral("t.ans")))});
  named<QPushButton>(window_.get(), QStringLiteral("cmdeditmodel"))->click();
  QCOMPARE(dialogs_.messages, QStringList{QStringLiteral("File: Saved answer file does not exist!")});
  QCOMPARE(opener_.opened.size(), 1);

  writeFile(QStringLiteral("saved.ans"), "saved");
  window_->session().setSavedAnswerFile(folder_->filePath(QStringLiteral("saved.ans")));
  named<QPushButton>(window_.get(), QStringLiteral("cmdeditmodel"))->click();
  QCOMPARE(opener_.opened.back(), QUrl::fromLocalFile(folder_->filePath(QStringLiteral("tm.ans"))));
}

// The About dialog is modal, so trigger() does not return until the dialog closes. The zero-delay
// timer queued beforehand runs inside the dialog's event loop, reads the title and version, and
// clicks OK so that trigger() can return.
void ShellTest::aboutShowsVersion() {
  start();
  QString title;
  QString version;
  QTimer::singleShot(0, this, [&] {
    auto* about = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    QVERIFY(about);
    title = about->windowTitle();
    version = named<QLabel>(about, QStringLiteral("lblVersion"))->text();
    named<QPushButton>(about, QStringLiteral("cmdOK"))->click();
  });
  action(QStringLiteral("about"))->trigger();
  QCOMPARE(title, QStringLiteral("About TALVOR GUI"));
  QVERIFY(version.startsWith(QStringLiteral("Version 0.99.")));
}

void ShellTest::numbersUseProgramSeparatorsWhileRunning() {
  // A German default locale would format 1234.5 as "1.234,5". While the program runs, numbers must
  // use "," for groups and "." for decimals, and exit must restore the user's decimal point.
  const QLocale user(QLocale::German, QLocale::Germany);
  QLocale::setDefault(user);
  start();
  QCOMPARE(QLocale().toString(1234.5, 'f', 1), QStringLiteral("1,234.5"));
  QCOMPARE(QLocale().toDouble(QStringLiteral("2.5")), 2.5);
  named<QPushButton>(window_.get(), QStringLiteral("CmdExit_2"))->click();
  QCOMPARE(QLocale().decimalPoint(), user.decimalPoint());
  // Reset to the C locale so that later tests in this executable are not affected.
  QLocale::setDefault(QLocale::c());
}

// Closing the window ends the program but leaves config.txt byte for byte as it was, including
// "LF=0" and the LF line endings.
void ShellTest::closeControlDoesNotWriteConfig() {
  writeFile(QStringLiteral("config.txt"), "LF=0\nRAL= true\n");
  start();
  QSignalSpy ended(window_.get(), &MainWindow::programEnded);
  window_->close();
  QCOMPARE(ended.count(), 1);
  QCOMPARE(readFile(QStringLiteral("config.txt")), QByteArray("LF=0\nRAL= true\n"));
}

// The window's size is kept in the user's settings between sessions, not in config.txt.
void ShellTest::windowPlacesAreKeptInUserSettings() {
  start();
  // The window is grown by 123×77, so the restored size cannot match the default by chance.
  const QSize size = window_->size() + QSize(123, 77);
  window_->resize(size);
  auto* border = named<QSplitter>(window_.get(), QStringLiteral("splitResults"));
  border->setSizes({300, 500});
  const QByteArray moved = border->saveState();
  QTest::mouseClick(named<QPushButton>(window_.get(), QStringLiteral("CmdExit_0")), Qt::LeftButton);
  // Exit writes the size and splitter state to talvor/talvorgui.conf under the redirected settings
  // path, and config.txt gets no geometry.
  QVERIFY(QFile::exists(settingsHome_->filePath(QStringLiteral("talvor/talvorgui.conf"))));
  QVERIFY(!readFile(QStringLiteral("config.txt")).contains("geometry"));

  // The first window is destroyed before the second start, so the new window can only get its size
  // and splitter state from the saved settings.
  window_.reset();
  start();
  QCOMPARE(window_->size(), size);
  QCOMPARE(named<QSplitter>(window_.get(), QStringLiteral("splitResults"))->saveState(), moved);
}

// Builds the application object and runs every private slot in declaration order, with init and
// cleanup around each.
QTEST_MAIN(ShellTest)
#include "shell_test.moc"
