/*
 * Builds the project's model tab (counts, element names, the species grid with stoichiometry,
 * sites, yield and formula, and the command buttons) and links every control to the session's
 * project. Controls never change the project directly: each keystroke, choice or click goes
 * through edit(), which hands a change to Session::userEdit as one undo step under the Model
 * section. refresh() runs the other way, reading session_.project() and writing each value back
 * into its control, so the tab shows whatever the session holds after an edit, an undo or a load.
 * The constructor ends with refresh() once every connection exists.
 */
#include "project/model_tab.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/format_pattern.h"
#include "core/user_dialogs.h"
#include "core/widget_names.h"
#include "project/named_button.h"
#include "project/session.h"
#include "project/widget_sync.h"

namespace talvorgui {

namespace {

// The object name carries the control's name so the control can be found by it; the width is
// fixed, so the box does not grow with the grid.
QLineEdit* lineEdit(const QString& name, int width) {
  auto* edit = new QLineEdit;
  edit->setObjectName(name);
  edit->setFixedWidth(width);
  return edit;
}

}  // namespace

ModelTab::ModelTab(Session& session, UserDialogs& dialogs, QWidget* parent)
    : QWidget(parent), session_(session), dialogs_(dialogs) {
  auto* top = new QGridLayout;
  int row = 0;
  // Each call fills the next grid row: the caption in column 0 and the control spanning columns 1
  // to 3, left-aligned. `row` is captured by reference and advanced, so the order of the addRow
  // calls is the order of the rows.
  const auto addRow = [&](const char* caption, QWidget* widget) {
    top->addWidget(new QLabel(QString::fromLatin1(caption)), row, 0);
    top->addWidget(widget, row++, 1, 1, 3, Qt::AlignLeft);
  };
  txtNele_ = lineEdit(QStringLiteral("txtNele"), 50);
  txtNele_->setToolTip(QStringLiteral("maximum number is 3 "));
  addRow("Number of Elements:", txtNele_);
  auto* namesBox = new QWidget;
  auto* namesLayout = new QHBoxLayout(namesBox);
  namesLayout->setContentsMargins(0, 0, 0, 0);
  for (int e = 0; e < kMaxElements; ++e) {
    // The array names count from 1, so element e is named with index e + 1; the species rows below
    // follow the same rule.
    names_[e] = lineEdit(arrayName("txtname", e + 1), 50);
    namesLayout->addWidget(names_[e]);
  }
  addRow("Names for Elements:", namesBox);
  txtNsp_ = lineEdit(QStringLiteral("txtNsp"), 50);
  txtNsp_->setToolTip(QStringLiteral("Maximum number is 15"));
  addRow("Number of Species:", txtNsp_);
  txt3dif_ = lineEdit(QStringLiteral("txt3dif"), 50);
  txt3dif_->setToolTip(QStringLiteral("Max is 12"));
  // Read-only and never connected to an edit: refresh() alone fills it, from project.nfeText.
  txt3dif_->setReadOnly(true);
  addRow("Total number of free enegy values:", txt3dif_);
  comboNexp_ = new QComboBox;
  comboNexp_->setObjectName(QStringLiteral("ComboNexp"));
  // Item k sits at index k - 1, which is why the index handler adds 1 and refresh() subtracts 1
  // from project.nexp.
  for (int k = 1; k <= kMaxExperiments; ++k) comboNexp_->addItem(QString::number(k));
  // No choice is shown until refresh() supplies one. The signal connections are made further down,
  // so index changes during construction create no undo steps.
  comboNexp_->setCurrentIndex(-1);
  addRow("Number of  experiments:", comboNexp_);
  comboSolver_ = new QComboBox;
  comboSolver_->setObjectName(QStringLiteral("ComboSolverused"));
  for (const char* solver : kSolverNames) comboSolver_->addItem(QString::fromLatin1(solver));
  addRow("Solver to be used:", comboSolver_);
  comboScaler_ = new QComboBox;
  comboScaler_->setObjectName(QStringLiteral("ComboConcScaler"));
  comboScaler_->setToolTip(QStringLiteral("(Note that nano M means 1 nM)"));
  for (const char* scaler : kScalerNames) comboScaler_->addItem(QString::fromLatin1(scaler));
  comboScaler_->setCurrentIndex(-1);
  addRow("Concentration Scaler:", comboScaler_);
  txtModelFile_ = lineEdit(QStringLiteral("txtmodelfilename"), 120);
  txtModelFile_->setToolTip(QStringLiteral("Maximum Length is 11 characters"));
  txtModelFile_->setMaxLength(11);
  addRow("Model Filename to save:", txtModelFile_);

  auto* buttons = new QVBoxLayout;
  cmdok_ = namedButton("cmdok", "Activate Stoichiometry Model",
                  "Requires number of species and elements AND Experiment Number (tab 1)");
  auto* cmdmodel = namedButton("cmdmodel", "Show model");
  auto* cmdMreset = namedButton("cmdMreset", "Reset Model");
  cmdNormalize_ = namedButton("cmdNormalize", "Normalize Q Yield");
  for (QPushButton* b : {cmdok_, cmdmodel, cmdMreset, cmdNormalize_}) buttons->addWidget(b);
  auto* cmdteach = namedButton("cmdteach", "Model Making Tool");
  buttons->addWidget(cmdteach);
  // Not a project edit: the tab only emits modelToolRequested and leaves opening the tool to
  // whoever listens.
  connect(cmdteach, &QPushButton::clicked, this, &ModelTab::modelToolRequested);
  buttons->addStretch();

  auto* grid = new QGridLayout;
  grid->setHorizontalSpacing(4);
  grid->setVerticalSpacing(2);
  grid->addWidget(new QLabel(QStringLiteral("Species")), 0, 0);
  for (int e = 0; e < kMaxElements; ++e) {
    nameLabels_[e] = new QLabel;
    nameLabels_[e]->setObjectName(arrayName("lblname", e + 1));
    nameLabels_[e]->setAlignment(Qt::AlignCenter);
    grid->addWidget(nameLabels_[e], 0, 1 + e);
  }
  grid->addWidget(new QLabel(QStringLiteral("# Isomers")), 0, 4);
  grid->addWidget(new QLabel(QStringLiteral("Q. Yield")), 0, 5);
  grid->addWidget(new QLabel(QStringLiteral("Formula")), 0, 6);
  for (int i = 0; i < kMaxSpecies; ++i) {
    SpeciesWidgets& w = species_[i];
    w.number = new QLabel(QString::number(i + 1));
    w.number->setObjectName(arrayName("Label1", i + 1));
    grid->addWidget(w.number, i + 1, 0);
    for (int e = 0; e < kMaxElements; ++e) {
      w.stoich[e] = lineEdit(arrayName(e == 0 ? "txtmodelc1" : e == 1 ? "txtmodelc2" : "txtmodelc3", i + 1), 40);
      // A stoichiometry box accepts at most two characters.
      w.stoich[e]->setMaxLength(2);
      grid->addWidget(w.stoich[e], i + 1, 1 + e);
    }
    w.sites = lineEdit(arrayName("txtisomer", i + 1), 50);
    w.yield = lineEdit(arrayName("txtyield", i + 1), 70);
    w.formula = new QLabel;
    w.formula->setObjectName(arrayName("lblDeltaG", i + 1));
    w.formula->setMinimumWidth(90);
    grid->addWidget(w.sites, i + 1, 4);
    grid->addWidget(w.yield, i + 1, 5);
    grid->addWidget(w.formula, i + 1, 6);
  }
  // The empty column after Formula takes all spare width, so the species columns stay packed to
  // the left.
  grid->setColumnStretch(7, 1);
  auto* speciesBox = new QGroupBox(QStringLiteral("Stoichiometry of the species"));
  speciesBox->setLayout(grid);

  // The counts and commands beside the species rather than above them: fifteen species rows
  // then fit a 1080-pixel screen at a scale factor of 1.5.
  auto* left = new QVBoxLayout;
  left->addLayout(top);
  left->addSpacing(12);
  left->addLayout(buttons);
  auto* layout = new QHBoxLayout(this);
  layout->addLayout(left);
  layout->addSpacing(12);
  layout->addWidget(speciesBox, 0, Qt::AlignTop);
  layout->addStretch();

  // Every keystroke in a box is an edit; the keystrokes typed into one box undo as one step.
  const auto typed = [this](QLineEdit* box, const char* text, auto change) {
    connect(box, &QLineEdit::textChanged, this, [this, box, text, change](const QString& boxText) {
      edit(text, box, [&](ProjectModel& p) { change(p, boxText.toStdString()); });
    });
  };
  typed(txtNele_, "number of elements edit", [](ProjectModel& p, const std::string& text) { p.neleText = text; });
  typed(txtNsp_, "number of species edit", [](ProjectModel& p, const std::string& text) { p.nspText = text; });
  for (int e = 0; e < kMaxElements; ++e) {
    typed(names_[e], "element name edit", [e](ProjectModel& p, const std::string& text) {
      p.elementNames[e].text = text;
      showModel(p);  // the Formula column follows a rename at once
    });
  }
  connect(comboNexp_, &QComboBox::currentIndexChanged, this, [this](int index) {
    // The index is converted back to an experiment count, so index 0 becomes one experiment.
    edit("number of experiments edit", nullptr, [&](ProjectModel& p) { setNumberOfExperiments(p, index + 1); });
  });
  // The solver and scaler indexes are stored as they are. Like the number of experiments, these
  // edits pass no field.
  connect(comboSolver_, &QComboBox::currentIndexChanged, this,
          [this](int index) { edit("solver edit", nullptr, [&](ProjectModel& p) { p.solver = index; }); });
  connect(comboScaler_, &QComboBox::currentIndexChanged, this, [this](int index) {
    edit("concentration scaler edit", nullptr, [&](ProjectModel& p) { p.scaler = index; });
  });
  typed(txtModelFile_, "model file name edit",
        [](ProjectModel& p, const std::string& text) { p.modelFileName = text; });
  for (int i = 0; i < kMaxSpecies; ++i) {
    SpeciesWidgets& w = species_[i];
    for (int e = 0; e < kMaxElements; ++e) {
      typed(w.stoich[e], "species edit", [i, e](ProjectModel& p, const std::string& text) {
        p.species[i].stoich[e].text = text;
        // The Formula column is recomputed only when the text reads as a number, so an emptied or
        // half-typed box leaves the formula as it was.
        if (parseNumber(text)) showModel(p);
      });
    }
    typed(w.sites, "species edit", [i](ProjectModel& p, const std::string& text) { p.species[i].sites.text = text; });
    typed(w.yield, "species edit", [i](ProjectModel& p, const std::string& text) { p.species[i].yield.text = text; });
  }
  connect(cmdok_, &QPushButton::clicked, this, &ModelTab::activate);
  connect(cmdmodel, &QPushButton::clicked, this,
          [this] { edit("model display", nullptr, [](ProjectModel& p) { showModel(p); }); });
  connect(cmdMreset, &QPushButton::clicked, this,
          [this] { edit("model reset", nullptr, [](ProjectModel& p) { resetModel(p); }); });
  connect(cmdNormalize_, &QPushButton::clicked, this,
          [this] { edit("yield normalization", nullptr, [](ProjectModel& p) { normalizeYields(p); }); });
  // Shows the session's current project at once; the tab does not wait for a change notice.
  refresh();
}

// activateModel reports a refusal as text. The message box opens only after the edit call has
// returned, outside the session's edit; a refusal is still recorded as a "model activation" step.
void ModelTab::activate() {
  std::string refusal;
  edit("model activation", nullptr, [&](ProjectModel& p) { refusal = activateModel(p); });
  if (!refusal.empty()) dialogs_.message(window(), QString::fromStdString(refusal));
}

// Adapts the tab's one-argument change to the session's form, which also offers the master table
// state; this tab ignores that state. A null field sends an empty name.
void ModelTab::edit(const char* text, const QWidget* field, const std::function<void(ProjectModel&)>& change) {
  session_.userEdit(
      Session::Model, QString::fromLatin1(text), [&](ProjectModel& project, MasterTableState&) { change(project); },
      field ? field->objectName() : QString());
}

void ModelTab::refresh() {
  const ProjectModel& project = session_.project();
  const auto setText = [](QLineEdit* edit, const std::string& text) {
    // Blocks the box's signals so that showing a value does not feed back into edit() as a new
    // keystroke.
    const QSignalBlocker blocker(edit);
    // Compares before setting, because QLineEdit::setText moves the cursor to the end. When
    // refresh() follows the user's own keystroke the texts match, so the cursor stays where the
    // user is typing.
    if (edit->text() != QString::fromStdString(text)) edit->setText(QString::fromStdString(text));
  };
  setText(txtNele_, project.neleText);
  setText(txtNsp_, project.nspText);
  setText(txt3dif_, project.nfeText);
  setText(txtModelFile_, project.modelFileName);
  // Converts the experiment count back to the combo index, so nexp 1 selects item "1".
  showChoice(comboNexp_, project.nexp - 1);
  showChoice(comboSolver_, project.solver);
  showChoice(comboScaler_, project.scaler);
  for (int e = 0; e < kMaxElements; ++e) {
    showBox(names_[e], project.elementNames[e]);
    nameLabels_[e]->setText(QString::fromStdString(project.elementNames[e].text));
  }
  for (int i = 0; i < kMaxSpecies; ++i) {
    const SpeciesRow& row = project.species[i];
    SpeciesWidgets& w = species_[i];
    for (int e = 0; e < kMaxElements; ++e) showBox(w.stoich[e], row.stoich[e]);
    showBox(w.sites, row.sites);
    showBox(w.yield, row.yield);
    w.formula->setText(QString::fromStdString(row.formula));
  }
  // The session's project decides whether activation and normalization are available; the tab only
  // mirrors those flags.
  cmdok_->setEnabled(project.activateEnabled);
  cmdNormalize_->setEnabled(project.normalizeEnabled);
}

}  // namespace talvorgui
