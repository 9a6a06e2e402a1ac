/*
 * Holds the last text set in memory and counts every write; setText always reports success.
 */
#pragma once

#include "platform/clipboard.h"

#include <QString>

// The test double.
class MemoryClipboard final : public Clipboard {
public:
  bool setText(const QString &text) override {
    text_ = text;
    ++writes_;
    return true;
  }
  QString text() const override { return text_; }
  int writes() const { return writes_; }

private:
  QString text_;
  int writes_ = 0;
};
