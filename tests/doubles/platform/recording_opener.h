/*
 * Records every URL opened and every file revealed, in order. Both calls return one shared result,
 * which is true until setResult changes it.
 */
#pragma once

#include "platform/opener.h"

#include <QList>
#include <QString>
#include <QUrl>

// The test double: records every request and answers as told.
class RecordingOpener final : public Opener {
public:
  bool open(const QUrl &url) override {
    opened_.append(url);
    return result_;
  }
  bool reveal(const QString &filePath) override {
    revealed_.append(filePath);
    return result_;
  }
  void setResult(bool handedOver) { result_ = handedOver; }
  const QList<QUrl> &opened() const { return opened_; }
  const QList<QString> &revealed() const { return revealed_; }

private:
  QList<QUrl> opened_;
  QList<QString> revealed_;
  bool result_ = true;
};
