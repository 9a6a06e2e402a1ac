#include "platform/clipboard.h"

#include <QClipboard>
#include <QGuiApplication>

namespace {

QClipboard *applicationClipboard() {
  if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance())) return nullptr;
  return QGuiApplication::clipboard();
}

} // namespace

bool SystemClipboard::setText(const QString &text) {
  QClipboard *clipboard = applicationClipboard();
  if (!clipboard) return false;
  // setText replaces every format the clipboard held, so no stale rich text
  // survives beside the new plain text.
  clipboard->setText(text, QClipboard::Clipboard);
  // Some platforms refuse ownership silently (a Wayland window without focus);
  // reading back is the only way to know the text landed.
  return clipboard->text(QClipboard::Clipboard) == text;
}

QString SystemClipboard::text() const {
  QClipboard *clipboard = applicationClipboard();
  return clipboard ? clipboard->text(QClipboard::Clipboard) : QString();
}
