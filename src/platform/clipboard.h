#pragma once

#include <QString>

// The desktop clipboard, plain text only.
class Clipboard {
public:
  virtual ~Clipboard() = default;
  // Replaces everything on the clipboard with `text`; false when the text did
  // not land there.
  virtual bool setText(const QString &text) = 0;
  virtual QString text() const = 0;
};

// The application's QClipboard. Needs a QGuiApplication; without one nothing
// is copied and setText says so.
class SystemClipboard final : public Clipboard {
public:
  bool setText(const QString &text) override;
  QString text() const override;
};
