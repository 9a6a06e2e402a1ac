#pragma once

#include "platform/folder_chooser.h"

#include <QString>
#include <functional>
#include <optional>

// The test double: answers at once with the folder it was given (or nothing),
// and remembers what it was asked.
class FixedFolderChooser final : public FolderChooser {
public:
  explicit FixedFolderChooser(std::optional<QString> answer = std::nullopt)
      : answer_(std::move(answer)) {}
  void chooseFolder(const QString &title, const QString &acceptLabel,
                    std::function<void(std::optional<QString>)> done) override {
    lastTitle_ = title;
    lastAcceptLabel_ = acceptLabel;
    ++requests_;
    done(answer_);
  }
  void setAnswer(std::optional<QString> answer) { answer_ = std::move(answer); }
  int requests() const { return requests_; }
  const QString &lastTitle() const { return lastTitle_; }
  const QString &lastAcceptLabel() const { return lastAcceptLabel_; }

private:
  std::optional<QString> answer_;
  QString lastTitle_;
  QString lastAcceptLabel_;
  int requests_ = 0;
};
