#include "ui/kit/confirmation_dialog.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "monitor/system_monitor.h"
#include "ui/kit/label_slot.h"
#include "ui/kit/shown_text.h"
#include "ui/kit/theme.h"

ConfirmationDialog::ConfirmationDialog(SystemMonitor &monitor, QWidget *window)
    : QDialog(window), monitor_(monitor), title_(new QLabel(this)), message_(new QLabel(this)),
      confirm_(new QPushButton(this)), cancel_(new QPushButton(QStringLiteral("Cancel"), this)) {
  setObjectName(QStringLiteral("confirmation.dialog"));
  setWindowModality(Qt::WindowModal);

  title_->setObjectName(QStringLiteral("confirmation.title"));
  title_->setTextFormat(Qt::PlainText);
  title_->setWordWrap(true);
  title_->setFont(SystemStyle::font(SystemStyle::TextStyle::Headline));
  message_->setObjectName(QStringLiteral("confirmation.message"));
  message_->setTextFormat(Qt::PlainText);
  message_->setWordWrap(true);

  confirm_->setObjectName(QStringLiteral("confirmation.confirm"));
  cancel_->setObjectName(QStringLiteral("confirmation.cancel"));
  // Return must never run a destructive action by accident.
  confirm_->setAutoDefault(false);
  cancel_->setDefault(true);
  auto *buttons = new QDialogButtonBox(this);
  buttons->addButton(confirm_, QDialogButtonBox::DestructiveRole);
  buttons->addButton(cancel_, QDialogButtonBox::RejectRole);

  auto *stack = new QVBoxLayout(this);
  stack->setSpacing(12);
  stack->addWidget(title_);
  stack->addWidget(message_);
  stack->addWidget(buttons);
  setMinimumWidth(360);

  connect(confirm_, &QPushButton::clicked, this, [this] {
    // The store clears the request before it runs it, so the sync that
    // follows closes the dialog without cancelling anything.
    monitor_.confirmPendingAction();
    sync();
  });
  connect(cancel_, &QPushButton::clicked, this, &ConfirmationDialog::reject);
  showTexts(nullptr);
}

void ConfirmationDialog::showTexts(const ConfirmationRequest *request) {
  const QString title = request ? request->title : QStringLiteral("Confirm Action");
  setLabelText(title_, title);
  // A title bar holds one line; a host or file name in the title may hold more.
  const QString windowLine = oneLineText(title);
  if (windowTitle() != windowLine) setWindowTitle(windowLine);
  setLabelText(message_, request ? request->message : QString());
  const QString confirmTitle = request ? request->confirmTitle : QStringLiteral("Confirm");
  if (confirm_->text() != confirmTitle) confirm_->setText(confirmTitle);
}

void ConfirmationDialog::sync() {
  const std::optional<ConfirmationRequest> &pending = monitor_.pendingConfirmation();
  if (!pending) {
    showTexts(nullptr);
    if (isVisible()) withdraw();
    return;
  }
  showTexts(&*pending);
  if (!isVisible() && parentWidget() && parentWidget()->isVisible()) {
    open();
    cancel_->setFocus();
  }
}

void ConfirmationDialog::reject() {
  if (withdrawing_) {
    QDialog::reject();
    return;
  }
  // Cancelling clears the request, and the sync that publishes it withdraws
  // the dialog. Should the store keep a request, the dialog stays with it.
  monitor_.cancelPendingConfirmation();
  sync();
}

void ConfirmationDialog::withdraw() {
  withdrawing_ = true;
  QDialog::reject();
  withdrawing_ = false;
}
