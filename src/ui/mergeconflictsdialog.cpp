/*
 * Shows the form's merge conflicts as a list beside a row of buttons, and leaves every decision to
 * TForm1. Choosing a line calls GoToConflict. Each button's form action goes through Run, which
 * afterwards refreshes the list and calls the Changed callback. Refresh reads the count, the texts
 * and the current conflict back from the form, and sets FRefreshing while it does so. That flag
 * keeps its own changes to the selection from being taken as the user's choice.
 */
#include "ui/mergeconflictsdialog.h"

#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/mainform.h"
#include "rtl/finally.h"
#include "ui/application.h"
#include "ui/qtconvert.h"

namespace vellum {

namespace {

// Auto-default is switched off so that Enter does not press whichever of the dialog's buttons
// happens to have the focus.
QPushButton* Button(QWidget* Parent, const char* Name, const char* Caption) {
  auto* B = new QPushButton(QString::fromUtf8(Caption), Parent);
  B->setObjectName(QString::fromLatin1(Name));
  B->setAutoDefault(false);
  return B;
}

}  // namespace

TMergeConflictsDialog::TMergeConflictsDialog(TForm1& Form, QWidget* Parent,
                                             std::function<void()> Changed)
    : QDialog(Parent), FForm(Form), FChanged(std::move(Changed)) {
  setObjectName(QStringLiteral("MergeConflicts"));
  setWindowTitle(QStringLiteral("Merge conflicts"));
  setModal(false);
  lstConflicts = new QListWidget(this);
  lstConflicts->setObjectName(QStringLiteral("lstConflicts"));
  btnUseMine = Button(this, "btnUseMine", "Use mine");
  btnUseMine->setToolTip(
      QStringLiteral("the conflicting message, group or colour as the table "
                     "had it before the merge (one undo step)"));
  btnUseTheirs = Button(this, "btnUseTheirs", "Use theirs");
  btnUseTheirs->setToolTip(QStringLiteral("the conflicting values of the new edition"));
  btnNextConflict = Button(this, "btnNextConflict", "Next conflict");
  btnClose = Button(this, "btnClose", "Close");
  auto* Buttons = new QHBoxLayout;
  for (QPushButton* B : {btnUseMine, btnUseTheirs, btnNextConflict}) Buttons->addWidget(B);
  Buttons->addStretch(1);
  Buttons->addWidget(btnClose);
  auto* Layout = new QVBoxLayout(this);
  Layout->addWidget(lstConflicts, 1);
  Layout->addLayout(Buttons);
  resize(560, 300);

  // Refresh's clear() and setCurrentRow() also emit currentRowChanged, and FRefreshing stops them
  // from calling GoToConflict again. Row is -1 while the list is empty or just cleared.
  connect(lstConflicts, &QListWidget::currentRowChanged, this, Guarded([this](int Row) {
            if (FRefreshing || Row < 0) return;
            FForm.GoToConflict(static_cast<size_t>(Row));
            Refresh();
          }));
  connect(btnUseMine, &QPushButton::clicked, this, [this] { Run(&TForm1::UseMine); });
  connect(btnUseTheirs, &QPushButton::clicked, this, [this] { Run(&TForm1::UseTheirs); });
  connect(btnNextConflict, &QPushButton::clicked, this, [this] { Run(&TForm1::NextConflict); });
  connect(btnClose, &QPushButton::clicked, this, &QDialog::close);
  Refresh();
}

// Guarded wraps the work and the returned callable runs at once. The TFinally refreshes and calls
// Changed even when Action throws, so the list and the window's commands follow whatever the form
// managed to change.
void TMergeConflictsDialog::Run(void (TForm1::*Action)()) {
  Guarded([this, Action] {
    TFinally Done([this] {
      Refresh();
      if (FChanged) FChanged();
    });
    (FForm.*Action)();
  })();
}

void TMergeConflictsDialog::Refresh() {
  FRefreshing = true;
  TFinally Done([this] { FRefreshing = false; });
  const size_t Count = FForm.ConflictCount();
  // The items are made again only when the count has changed. For example, settling one of three
  // conflicts leaves two, so the list is cleared and two blank items are added. Otherwise the
  // existing items are kept, and their texts are rewritten below.
  if (static_cast<size_t>(lstConflicts->count()) != Count) {
    lstConflicts->clear();
    for (size_t I = 0; I < Count; ++I) lstConflicts->addItem(QString());
  }
  for (size_t I = 0; I < Count; ++I)
    lstConflicts->item(static_cast<int>(I))->setText(AnsiToQString(FForm.ConflictText(I)));
  const size_t Current = FForm.CurrentConflict();
  // When Current is not below Count, as happens with no conflicts, the list's selection is left as
  // it is.
  if (Current < Count) lstConflicts->setCurrentRow(static_cast<int>(Current));
  const bool Settlable = Current < Count && FForm.ConflictSettlable(Current);
  btnUseMine->setEnabled(Settlable);
  btnUseTheirs->setEnabled(Settlable);
  // Going on needs another conflict to go to, so this button needs at least two conflicts.
  btnNextConflict->setEnabled(Count > 1);
}

}  // namespace vellum
