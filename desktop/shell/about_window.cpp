/*
 * Builds the modal about box as one column of word-wrapped labels (title, program version,
 * description, contact line) over a right-aligned OK button, giving each widget an object name so
 * other code can find it by name.
 */
#include "shell/about_window.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace talvorgui {

AboutWindow::AboutWindow(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("frmAbout"));
  setWindowTitle(QStringLiteral("About TALVOR GUI"));
  setModal(true);
  auto* layout = new QVBoxLayout(this);
  // Each label is parented to the dialog and appended to the one vertical layout, so the order of
  // the calls below is the order on screen; the label is returned for later styling.
  const auto addLabel = [&](const char* name, const QString& text) {
    auto* label = new QLabel(text, this);
    label->setObjectName(QString::fromLatin1(name));
    label->setWordWrap(true);
    layout->addWidget(label);
    return label;
  };
  QLabel* title = addLabel("lblTitle", QStringLiteral("TALVOR Graphical User Interface"));
  QFont font = title->font();
  // The title is four points larger than the default label font and bold.
  font.setPointSize(font.pointSize() + 4);
  font.setBold(true);
  title->setFont(font);
  // The version line is built from the three program constants, giving "Version 0.99.5".
  addLabel("lblVersion", QStringLiteral("Version %1.%2.%3")
                             .arg(kProgramVersionMajor)
                             .arg(kProgramVersionMinor)
                             .arg(kProgramVersionRevision));
  addLabel("lblDescription",
           QStringLiteral("Data fitting software package for the analysis of data for biomolecular interactions "
                          "and conformational changes.  The GUI version is 0.995 with a compile date: June 24, "
                          "2008 and DLL ver: 0.99c"));
  addLabel("lblDisclaimer", QStringLiteral("Questions and reports: write to the TALVOR developers."));
  auto* ok = new QPushButton(QStringLiteral("OK"), this);
  ok->setObjectName(QStringLiteral("cmdOK"));
  ok->setDefault(true);
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
  // OK is the default button, so Enter accepts the dialog as well as a click.
  layout->addWidget(ok, 0, Qt::AlignRight);
  // The OK button is also the cancel button: Esc closes the window (QDialog's reject).
  setFixedWidth(460);
  // With this constraint the layout fixes the dialog to its size hint, so the user cannot resize
  // it.
  layout->setSizeConstraint(QLayout::SetFixedSize);
}

}  // namespace talvorgui
