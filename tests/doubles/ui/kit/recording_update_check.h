#pragma once

#include "ui/kit/update_check.h"

// The test double: counts the checks asked for and describes itself as told.
class RecordingUpdateCheck final : public UpdateCheck {
public:
  void checkForUpdates() override { ++checks_; }
  QString checkDescription() const override { return description_; }
  void setDescription(const QString &description) { description_ = description; }
  int checks() const { return checks_; }

private:
  QString description_ = QStringLiteral("What a check does in this build.");
  int checks_ = 0;
};
