/*
 * Counts open calls and returns the outcome set by the test. A mutex guards both, so calls from
 * another thread do not race with reads in the test.
 */
#include "platform/recording_process_viewer.h"

#include <QMutexLocker>

ProcessViewerOutcome RecordingProcessViewer::open() {
  QMutexLocker lock(&mutex_);
  ++openCount_;
  return outcome_;
}

void RecordingProcessViewer::setOutcome(const ProcessViewerOutcome &outcome) {
  QMutexLocker lock(&mutex_);
  outcome_ = outcome;
}

int RecordingProcessViewer::openCount() const {
  QMutexLocker lock(&mutex_);
  return openCount_;
}
