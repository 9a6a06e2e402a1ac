#pragma once

#include "platform/process_viewer.h"

#include <QMutex>

// The test double: records every request and answers as told.
class RecordingProcessViewer final : public ProcessViewer {
public:
  ProcessViewerOutcome open() override;
  void setOutcome(const ProcessViewerOutcome &outcome);
  int openCount() const;

private:
  mutable QMutex mutex_;
  ProcessViewerOutcome outcome_;
  int openCount_ = 0;
};
