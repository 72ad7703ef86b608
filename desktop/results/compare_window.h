#pragma once

#include <QWidget>

#include "core/kernel_runner.h"

class QListWidget;
class QPlainTextEdit;

namespace talvorgui {

class Session;
class UserDialogs;

// "Compare fits": pick two or more fit summaries (t.json, or the .json copies beside answer
// files) of the same data and see the kernel's comparison table (chi-square, free parameters,
// delta AICc, Akaike weights, delta BIC, nested F tests), which can be copied.
class CompareWindow : public QWidget {
  Q_OBJECT
 public:
  CompareWindow(Session& session, UserDialogs& dialogs, KernelRunner& runner, QWidget* parent = nullptr);

  // cmdAddSummary: asks for a summary through the dialogs interface and adds it to the list.
  void addSummary();
  void addSummary(const QString& path);
  // cmdCompare: the table of the listed summaries, or the reason they cannot be compared.
  void compare();
  // cmdCopyComparison.
  void copyTable();
  QString tableText() const;

 private:
  Session& session_;
  UserDialogs& dialogs_;
  KernelRunner& runner_;
  QListWidget* lstSummaries_ = nullptr;
  QPlainTextEdit* txtComparison_ = nullptr;
};

}  // namespace talvorgui
