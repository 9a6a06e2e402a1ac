#pragma once

// Quit Selected Process answers Ctrl+Backspace application-wide, but in a
// text field that key deletes the previous word, and Qt's fields do not
// claim it ahead of shortcuts. Installed on the application, this hands the
// word-deleting keys to whichever editable text field has focus, so typing
// never raises a quit confirmation; elsewhere the command keeps the key.

#include <QObject>

class EditingKeyPriority : public QObject {
  Q_OBJECT
public:
  using QObject::QObject;

protected:
  bool eventFilter(QObject *watched, QEvent *event) override;
};
