#pragma once

#include "platform/process_list_source.h"

#include <QList>
#include <QMutex>
#include <cstdint>

// The test double: gives recorded rows and never runs anything. Once told to,
// it tells process starts from the start times of its current rows.
class RecordedProcessListSource final : public ProcessListSource {
public:
  explicit RecordedProcessListSource(QList<ProcessRow> rows = {});
  void setRows(QList<ProcessRow> rows);
  void setTellsStarts(bool tells);
  ProcessListReading readProcessList(const CommandTextRunner &run) override;
  ProcessStartReading processStart(std::int64_t pid) override;
  // How many times the list was read: one for each sampling pass.
  int readCount();

private:
  QMutex mutex_;
  QList<ProcessRow> rows_;
  bool tellsStarts_ = false;
  int readCount_ = 0;
};
