#pragma once

// The window's one confirmation dialog. It is open exactly while the store
// holds a pending request and shows that request's title, message and
// confirm title. Confirm runs the request; Cancel, Escape and any other
// dismissal cancel it, once. Window-modal and opened with open(), so nothing
// waits on it.

#include <QDialog>

class QLabel;
class QPushButton;
class SystemMonitor;
struct ConfirmationRequest;

class ConfirmationDialog : public QDialog {
  Q_OBJECT
public:
  ConfirmationDialog(SystemMonitor &monitor, QWidget *window);

  // Opens, updates or withdraws the dialog to match the pending request. It
  // opens only while its window is shown; a request raised before waits in
  // the store for the next sync.
  void sync();

  QPushButton *confirmButton() const { return confirm_; }
  QPushButton *cancelButton() const { return cancel_; }

public slots:
  // Escape, the close button and Cancel all land here.
  void reject() override;

private:
  void showTexts(const ConfirmationRequest *request);
  void withdraw();

  SystemMonitor &monitor_;
  QLabel *title_;
  QLabel *message_;
  QPushButton *confirm_;
  QPushButton *cancel_;
  bool withdrawing_ = false;
};
