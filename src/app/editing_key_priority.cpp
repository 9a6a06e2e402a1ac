/*
 * Lets a focused, editable text field take the word-deleting keys ahead of the application's
 * shortcuts, by accepting their shortcut override.
 */
#include "app/editing_key_priority.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>

namespace {

// Only these three Qt text widgets count, and only when not read-only; every other widget keeps
// the shortcut.
bool isEditableText(QObject *object) {
  if (auto *line = qobject_cast<QLineEdit *>(object)) return !line->isReadOnly();
  if (auto *text = qobject_cast<QTextEdit *>(object)) return !text->isReadOnly();
  if (auto *plain = qobject_cast<QPlainTextEdit *>(object)) return !plain->isReadOnly();
  return false;
}

} // namespace

bool EditingKeyPriority::eventFilter(QObject *watched, QEvent *event) {
  // ShortcutOverride arrives before shortcuts are matched, so it is the only event that can keep
  // the key from them.
  if (event->type() != QEvent::ShortcutOverride) return false;
  const auto *key = static_cast<QKeyEvent *>(event);
  if (!key->matches(QKeySequence::DeleteStartOfWord) &&
      !key->matches(QKeySequence::DeleteEndOfWord))
    return false;
  if (!isEditableText(watched)) return false;
  // Accepting the override delivers the key to the field instead.
  event->accept();
  return true;
}
