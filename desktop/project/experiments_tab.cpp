/*
 * Builds the Experiments tab: sixteen experiment rows on two pages, a simulation group, action
 * buttons and a data-file browser. Every widget edit goes through Session::userEdit with a label,
 * and refresh() writes the project back into the widgets with their signals blocked, so showing
 * the model does not start new edits. An experiment is selected by its bullet or by focusing its
 * file box, and the browser writes a clicked file into the selected row. The browser keeps its own
 * folder_ and pattern_, and in simulation mode the same area shows simulationFolder_ and an
 * overwrite switch.
 */
#include "project/experiments_tab.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QStorageInfo>
#include <QTabWidget>
#include <QUrl>
#include <QVBoxLayout>

#include "core/system_opener.h"
#include "core/widget_names.h"
#include "project/named_button.h"
#include "project/session.h"
#include "project/widget_sync.h"

namespace talvorgui {

namespace {

// Object-name stems of the condition boxes, in the order of the Condition indices; arrayName joins
// them with the experiment number.
constexpr std::array<const char*, kConditionCount> kConditionNames{"txtfixedconc1",   "txtfixedconc2", "txtfixedconc3",
                                                                   "txtfixedfolding", "txtpres",       "txttemp",
                                                                   "txtfracsp",       "txtfracsite"};
constexpr std::array<const char*, kConditionCount> kConditionCaptions{
    "1st Conc", "2nd Conc",     "3rd Conc.", "Folding (denaturant) Conc.",
    "Pressure", "Temp     (K)", "xfrac sp",  "xfrac site"};

}  // namespace

ExperimentsTab::ExperimentsTab(Session& session, SystemOpener& opener, QWidget* parent)
    : QWidget(parent), session_(session), opener_(opener), applicationFolder_(session.applicationFolder()) {
  // One group holds every row's bullet with the experiment number as its id, so one bullet at most
  // is set.
  options_ = new QButtonGroup(this);
  auto* pages = new QTabWidget;
  pages->setObjectName(QStringLiteral("SSTab2"));
  // The pages must exist before the loop below, since createRows fills rows_ and the element
  // labels that the loop and refresh use; only the first page's labels get object names.
  pages->addTab(createRows(1, 8, true), QStringLiteral("Exp 1 to 8"));
  pages->addTab(createRows(9, 16, false), QStringLiteral("Exp 9 to 16"));

  auto* simulation = new QGroupBox;
  auto* simulationLayout = new QGridLayout(simulation);
  chsim_ = new QCheckBox(QStringLiteral("Perform a Simulation? Yes:"));
  chsim_->setObjectName(QStringLiteral("chsim"));
  // Right-to-left places the box after its caption, to read as "Yes: [x]".
  chsim_->setLayoutDirection(Qt::RightToLeft);
  noise_ = new QLineEdit;
  noise_->setObjectName(QStringLiteral("txtnoise"));
  noise_->setFixedWidth(60);
  seed_ = new QLineEdit;
  seed_->setObjectName(QStringLiteral("txtseed"));
  seed_->setFixedWidth(60);
  simulationLayout->addWidget(chsim_, 0, 0, 1, 2);
  simulationLayout->addWidget(new QLabel(QStringLiteral("Percent noise:")), 1, 0);
  simulationLayout->addWidget(noise_, 1, 1);
  simulationLayout->addWidget(new QLabel(QStringLiteral("Seed for noise:")), 2, 0);
  simulationLayout->addWidget(seed_, 2, 1);
  simulationLayout->addWidget(new QLabel(QStringLiteral("Seed of zero means no noise")), 3, 0, 1, 2);
  // The location box stays hidden until simulation mode shows it in place of the file list.
  location_ = new QLineEdit;
  location_->setObjectName(QStringLiteral("txtlocation"));
  location_->hide();
  simulationLayout->addWidget(location_, 4, 0, 1, 2);

  auto* actions = new QVBoxLayout;
  auto* clear = namedButton("cmdclearexp", "Clear Experimental Conditions", "Careful! It clears everything!");
  // The system text editor stands in for the Windows one the caption used to name.
  auto* preview = namedButton("CmdNotepad", "Preview file in text editor");
  actions->addWidget(simulation);
  actions->addWidget(preview);
  auto* import = namedButton("cmdImportData", "Import data...");
  connect(import, &QPushButton::clicked, this, &ExperimentsTab::importRequested);
  actions->addWidget(import);
  actions->addWidget(clear);
  actions->addStretch();

  auto* lower = new QHBoxLayout;
  lower->addWidget(createBrowser(), 1);
  lower->addLayout(actions);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(pages);
  layout->addLayout(lower);

  for (int k = 0; k < kMaxExperiments; ++k) {
    RowWidgets& row = rows_[k];
    // Only the bullet being turned on selects, so the bullet that goes off in the same switch does
    // not.
    connect(row.option, &QRadioButton::toggled, this, [this, k](bool on) {
      if (on) session_.selectExperiment(k + 1);
    });
    connect(row.file, &QLineEdit::textChanged, this, [this, k](const QString& text) {
      edit("data file edit", rows_[k].file, [&](ProjectModel& p) { p.experiments[k].file.text = text.toStdString(); });
      // The tooltip shows the whole path, which a narrow box may cut off.
      rows_[k].file->setToolTip(text);
    });
    // Focusing a file box also selects its experiment; see eventFilter.
    row.file->installEventFilter(this);
    connect(row.file, &QLineEdit::returnPressed, this, [this, k] { emit fileEntered(k + 1); });
    // Another kind of experiment has other rows: no fix mark or link pattern of the old table
    // may stay.
    connect(row.type, &QComboBox::currentIndexChanged, this, [this, k](int index) {
      session_.userEdit(Session::Experiments | Session::MasterTable, QStringLiteral("experiment type edit"),
                        [&](ProjectModel& p, MasterTableState& table) {
                          setExperimentType(p, k + 1, index);
                          emptyMasterTable(table.table);
                        });
    });
    // No field is passed, so the session gets an empty object name for observable changes.
    connect(row.observable, &QComboBox::currentIndexChanged, this, [this, k](int index) {
      edit("observable edit", nullptr, [&](ProjectModel& p) { setObservable(p, k + 1, index); });
    });
    for (int c = 0; c < kConditionCount; ++c) {
      // Box c writes to condition slot c of experiment k, the same index its object name and
      // caption use.
      connect(row.conditions[c], &QLineEdit::textChanged, this, [this, k, c](const QString& text) {
        edit("condition edit", rows_[k].conditions[c],
             [&](ProjectModel& p) { p.experiments[k].conditions[c].text = text.toStdString(); });
      });
    }
  }
  connect(chsim_, &QCheckBox::toggled, this,
          [this](bool on) { edit("simulation switch", nullptr, [&](ProjectModel& p) { setSimulation(p, on); }); });
  connect(noise_, &QLineEdit::textChanged, this, [this](const QString& text) {
    edit("noise edit", noise_, [&](ProjectModel& p) { p.noise.text = text.toStdString(); });
  });
  connect(seed_, &QLineEdit::textChanged, this, [this](const QString& text) {
    edit("seed edit", seed_, [&](ProjectModel& p) { p.seed.text = text.toStdString(); });
  });
  // Typing a location bypasses the session: only the tab's own simulationFolder_ changes.
  connect(location_, &QLineEdit::textChanged, this, [this](const QString& text) { simulationFolder_ = text; });
  connect(clear, &QPushButton::clicked, this, [this] {
    edit("clearing of the conditions", nullptr, [](ProjectModel& p) { clearExperimentalConditions(p); });
  });
  connect(preview, &QPushButton::clicked, this, &ExperimentsTab::previewFile);
  // Called last so the new widgets show the current project at once.
  refresh();
}

// Grid layout: row 0 holds the headings, rows 1 onward the experiments; column 0 bullet, 1 file, 2
// type, 3 observable, 4 and up the conditions.
QWidget* ExperimentsTab::createRows(int first, int last, bool namedHeaders) {
  auto* page = new QWidget;
  auto* grid = new QGridLayout(page);
  grid->setHorizontalSpacing(4);
  grid->setVerticalSpacing(2);
  grid->addWidget(new QLabel(QStringLiteral("Filenames for the experiments: ")), 0, 1);
  grid->addWidget(new QLabel(QStringLiteral("Experiment type:")), 0, 2);
  grid->addWidget(new QLabel(QStringLiteral("Exp Observable")), 0, 3);
  for (int c = 0; c < kConditionCount; ++c) {
    QString caption = QString::fromLatin1(kConditionCaptions[c]);
    auto* header = new QLabel(caption);
    header->setWordWrap(true);
    header->setAlignment(Qt::AlignCenter);
    // Only the three concentration headings get an element-name label below them; refresh writes
    // the same names into both pages' labels.
    if (c <= kThirdConcentration) {
      // The element name under each concentration heading says which element it is.
      auto* box = new QWidget;
      auto* column = new QVBoxLayout(box);
      column->setContentsMargins(0, 0, 0, 0);
      column->setSpacing(0);
      column->addWidget(header);
      auto* name = new QLabel;
      name->setAlignment(Qt::AlignCenter);
      if (namedHeaders) {
        name->setObjectName(arrayName("lblnameexptab", c + 1));
        elementLabels_[c] = name;
      } else {
        secondElementLabels_[c] = name;
      }
      column->addWidget(name);
      grid->addWidget(box, 0, 4 + c);
    } else {
      grid->addWidget(header, 0, 4 + c);
    }
  }
  for (int k = first; k <= last; ++k) {
    RowWidgets& row = rows_[k - 1];
    // Grid row of experiment k on its page: experiment 9 on the second page sits in row 1.
    const int r = k - first + 1;
    row.option = new QRadioButton(QString::number(k));
    row.option->setObjectName(arrayName("optionexp", k));
    row.option->setToolTip(QStringLiteral("Need to select bullet to change path!"));
    options_->addButton(row.option, k);
    row.file = new QLineEdit;
    row.file->setObjectName(arrayName("txtfile", k));
    row.file->setMinimumWidth(220);
    row.type = new QComboBox;
    row.type->setObjectName(arrayName("Comboexptype", k));
    for (const char* type : kExperimentTypeNames) row.type->addItem(QString::fromLatin1(type));
    // No item is chosen until refresh shows the project's choice.
    row.type->setCurrentIndex(-1);
    row.observable = new QComboBox;
    row.observable->setObjectName(arrayName("Comboobs", k));
    for (const char* observable : kObservableNames) row.observable->addItem(QString::fromLatin1(observable));
    row.observable->setCurrentIndex(-1);
    grid->addWidget(row.option, r, 0);
    grid->addWidget(row.file, r, 1);
    grid->addWidget(row.type, r, 2);
    grid->addWidget(row.observable, r, 3);
    for (int c = 0; c < kConditionCount; ++c) {
      auto* edit = new QLineEdit;
      edit->setObjectName(arrayName(kConditionNames[c], k));
      // The two xfrac boxes take integers and are half as wide.
      edit->setFixedWidth(c >= kXfracSpecies ? 40 : 80);
      row.conditions[c] = edit;
      // A hidden box keeps its cell, so the columns stay under their headings.
      QSizePolicy policy = edit->sizePolicy();
      policy.setRetainSizeWhenHidden(true);
      edit->setSizePolicy(policy);
      grid->addWidget(edit, r, 4 + c);
    }
  }
  // The stretch row after the last experiment keeps the rows packed at the top; with eight rows it
  // is row 9.
  grid->setRowStretch(last - first + 2, 1);
  return page;
}

QWidget* ExperimentsTab::createBrowser() {
  auto* box = new QGroupBox(QStringLiteral("Data files"));
  auto* grid = new QGridLayout(box);
  drive_ = new QComboBox;
  drive_->setObjectName(QStringLiteral("Drive1"));
  QStringList roots;
  for (const QStorageInfo& volume : QStorageInfo::mountedVolumes())
    if (volume.isValid() && volume.isReady() && !roots.contains(volume.rootPath())) roots << volume.rootPath();
  roots.sort();
  drive_->addItems(roots);
  dirPath_ = new QLabel;
  dirPath_->setObjectName(QStringLiteral("lblDir1path"));
  dir_ = new QListWidget;
  dir_->setObjectName(QStringLiteral("Dir1"));
  files_ = new QListWidget;
  files_->setObjectName(QStringLiteral("File1"));
  filter_ = new QLineEdit(pattern_);
  filter_->setObjectName(QStringLiteral("filterFile"));
  filter_->setFixedWidth(80);
  filterOn_ = new QCheckBox;
  filterOn_->setObjectName(QStringLiteral("FilterFileOn"));
  // The filter starts on, so the list first shows pattern_ only.
  filterOn_->setChecked(true);
  auto* filterLabel = filterLabel_ = new QLabel(QStringLiteral("Filter ON:"));
  filterLabel->setObjectName(QStringLiteral("lblfilteron"));
  auto* refreshButton = refreshButton_ = namedButton("CmdRefresh", "Refresh List", "Refreshes file, drive and folder list");
  grid->addWidget(drive_, 0, 0);
  grid->addWidget(dirPath_, 1, 0, 1, 2);
  grid->addWidget(dir_, 2, 0);
  grid->addWidget(files_, 2, 1);
  auto* filterRow = new QHBoxLayout;
  filterRow->addWidget(filterLabel);
  filterRow->addWidget(filterOn_);
  filterRow->addWidget(filter_);
  filterRow->addWidget(refreshButton);
  filterRow->addStretch();
  grid->addLayout(filterRow, 0, 1);
  dir_->setMinimumHeight(120);
  files_->setMinimumHeight(120);

  connect(drive_, &QComboBox::currentTextChanged, this, [this](const QString& root) {
    // An empty text, as while the list is empty, does not move the browser.
    if (!root.isEmpty()) setFolder(root);
  });
  // Folders open on activation; a file is taken on a single click.
  connect(dir_, &QListWidget::itemActivated, this, &ExperimentsTab::enterFolder);
  connect(files_, &QListWidget::itemClicked, this, &ExperimentsTab::pickFile);
  connect(refreshButton, &QPushButton::clicked, this, &ExperimentsTab::refreshFileList);
  return box;
}

void ExperimentsTab::setDataLocation() {
  const QString root = QStorageInfo(applicationFolder_).rootPath();
  {
    // Blocking the drive box keeps its change signal from moving the browser to the volume root
    // before it goes to the data folder.
    const QSignalBlocker blocker(drive_);
    if (drive_->findText(root) < 0) drive_->addItem(root);
    drive_->setCurrentText(root);
  }
  setFolder(applicationFolder_ + QStringLiteral("/data/"));
  location_->setText(applicationFolder_ + QStringLiteral("/data"));
  simulationFolder_ = location_->text();
}

void ExperimentsTab::setFolder(const QString& folder) {
  // cleanPath drops a trailing separator, so ".../data/" is kept as ".../data".
  folder_ = QDir::cleanPath(folder);
  dir_->setProperty("path", folder_);
  files_->setProperty("path", folder_);
  // In simulation mode the location follows the browser, so new files go to the folder being
  // shown.
  if (session_.project().simulation) {
    location_->setText(folder_);
    simulationFolder_ = folder_;
  }
  refreshLists();
}

void ExperimentsTab::refreshLists() {
  dirPath_->setText(folder_);
  dir_->clear();
  const QDir dir(folder_);
  // ".." is offered everywhere but at a root, so the user can climb back up.
  if (!dir.isRoot()) dir_->addItem(QStringLiteral(".."));
  dir_->addItems(dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name | QDir::IgnoreCase));
  files_->clear();
  // Files are listed by pattern_, which changes only in refreshFileList.
  files_->addItems(dir.entryList(QStringList{pattern_}, QDir::Files, QDir::Name | QDir::IgnoreCase));
}

void ExperimentsTab::enterFolder(QListWidgetItem* item) {
  if (!item) return;
  QDir dir(folder_);
  // A folder that cannot be entered leaves the browser where it is.
  if (dir.cd(item->text())) setFolder(dir.absolutePath());
}

void ExperimentsTab::refreshFileList() {
  // With the box unchecked every file is listed, whatever the filter says.
  pattern_ = filterOn_->isChecked() ? filter_->text() : QStringLiteral("*");
  refreshLists();
}

void ExperimentsTab::showFilesOfKind(const QString& folder, const QString& suffix) {
  filter_->setText(QStringLiteral("*.") + suffix);
  // setFolder lists with the old pattern; refreshFileList then lists again with the new one.
  setFolder(folder);
  refreshFileList();
}

// The filter box doubles as the overwrite switch in simulation mode, where showSimulationMode
// relabels it.
bool ExperimentsTab::overwriteFiles() const { return filterOn_->isChecked(); }

// `experiment` counts from 1.
void ExperimentsTab::setFileName(int experiment, const QString& path) {
  edit("data file choice", nullptr,
       [&](ProjectModel& p) { p.experiments[experiment - 1].file.text = path.toStdString(); });
}

void ExperimentsTab::edit(const char* text, const QWidget* field, const std::function<void(ProjectModel&)>& change) {
  session_.userEdit(
      Session::Experiments, QString::fromLatin1(text),
      [&](ProjectModel& project, MasterTableState&) { change(project); }, field ? field->objectName() : QString());
}

void ExperimentsTab::pickFile(QListWidgetItem* item) {
  const int k = selectedExperiment(session_.project());
  // Nothing is written when no experiment is selected (0).
  if (!item || k == 0) return;
  // A separator is added only when the folder lacks one, so a root "/" and "a.dat" give "/a.dat".
  const QString path = folder_ + (folder_.endsWith(u'/') ? QString() : QStringLiteral("/")) + item->text();
  setFileName(k, path);
}

void ExperimentsTab::previewFile() {
  const ProjectModel& project = session_.project();
  const int k = selectedExperiment(project);
  QString path = k > 0 ? QString::fromStdString(project.experiments[k - 1].file.text) : QString();
  if (path.trimmed().isEmpty()) {
    // The editor opens on an empty scratch file when the row names no file.
    path = applicationFolder_ + QStringLiteral("/temp/preview.txt");
    QFile scratch(path);
    // Opening with Truncate creates the scratch file or empties an old one before the editor opens
    // it.
    if (scratch.open(QIODevice::WriteOnly | QIODevice::Truncate)) scratch.close();
  }
  opener_.open(QUrl::fromLocalFile(path));
}

bool ExperimentsTab::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::FocusIn) {
    for (int k = 0; k < kMaxExperiments; ++k) {
      // Each focus-in selects again, even when the row is already selected.
      if (watched == rows_[k].file) session_.selectExperiment(k + 1);
    }
  }
  // The event is passed on, so the box still gets its focus.
  return QWidget::eventFilter(watched, event);
}

void ExperimentsTab::refresh() {
  const ProjectModel& project = session_.project();
  for (int k = 0; k < kMaxExperiments; ++k) {
    const ExperimentSetup& setup = project.experiments[k];
    RowWidgets& row = rows_[k];
    {
      // With signals blocked, setting the bullet does not call selectExperiment again.
      const QSignalBlocker blocker(row.option);
      row.option->setChecked(setup.selected);
      row.option->setEnabled(setup.open);
    }
    showBox(row.file, setup.file);
    row.file->setToolTip(QString::fromStdString(setup.file.text));
    // Type and observable stay disabled for rows that are not open, like their bullets.
    row.type->setEnabled(setup.open);
    row.observable->setEnabled(setup.open);
    showChoice(row.type, setup.type);
    showChoice(row.observable, setup.observable);
    for (int c = 0; c < kConditionCount; ++c) showBox(row.conditions[c], setup.conditions[c]);
    // Only temperature experiments get a tooltip on the temperature box.
    row.conditions[kTemperatureCondition]->setToolTip(
        setup.type == kTemperature ? QStringLiteral("Reference temperature (K)") : QString());
  }
  // The button group keeps one bullet set; with none selected every bullet is cleared.
  if (selectedExperiment(project) == 0 && options_->checkedButton()) {
    // An exclusive group will not let its checked button go off, so exclusivity is dropped for the
    // moment it takes.
    options_->setExclusive(false);
    options_->checkedButton()->setChecked(false);
    options_->setExclusive(true);
  }
  for (int e = 0; e < kMaxElements; ++e) {
    const QString name = QString::fromStdString(project.elementNames[e].text);
    elementLabels_[e]->setText(name);
    secondElementLabels_[e]->setText(name);
  }
  {
    // Blocked so that showing the state does not start a simulation-switch edit.
    const QSignalBlocker blocker(chsim_);
    chsim_->setChecked(project.simulation);
  }
  showBox(noise_, project.noise);
  showBox(seed_, project.seed);
  showSimulationMode(project.simulation);
}

// While simulating, the browser's place shows where the files to be created go.
void ExperimentsTab::showSimulationMode(bool simulation) {
  // The filter box hides, but its checkbox stays, relabelled as the overwrite switch.
  files_->setVisible(!simulation);
  refreshButton_->setVisible(!simulation);
  filter_->setVisible(!simulation);
  filterLabel_->setText(simulation ? QStringLiteral("Always overwrite files?") : QStringLiteral("Filter ON:"));
  location_->setVisible(simulation);
}

}  // namespace talvorgui
