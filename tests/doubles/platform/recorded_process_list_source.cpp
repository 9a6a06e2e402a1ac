/*
 * Serves recorded process rows under a mutex, so a test can swap rows while another thread reads
 * them. It counts reads and, once enabled, reports start ticks from the current rows.
 */
#include "platform/recorded_process_list_source.h"

#include <QMutexLocker>

RecordedProcessListSource::RecordedProcessListSource(QList<ProcessRow> rows)
    : rows_(std::move(rows)) {}

void RecordedProcessListSource::setRows(QList<ProcessRow> rows) {
  QMutexLocker locker(&mutex_);
  rows_ = std::move(rows);
}

void RecordedProcessListSource::setTellsStarts(bool tells) {
  QMutexLocker locker(&mutex_);
  tellsStarts_ = tells;
}

// When starts are told but no row has the pid, the reading is still known with default start
// ticks. With duplicate pids the last matching row wins.
ProcessStartReading RecordedProcessListSource::processStart(std::int64_t pid) {
  QMutexLocker locker(&mutex_);
  ProcessStartReading reading;
  reading.known = tellsStarts_;
  if (!tellsStarts_) return reading;
  for (const ProcessRow &row : rows_)
    if (row.pid == pid) reading.startTicks = row.startTicks;
  return reading;
}

ProcessListReading RecordedProcessListSource::readProcessList(const CommandTextRunner &) {
  QMutexLocker locker(&mutex_);
  ++readCount_;
  return {ProcessListFormat::rows, {}, rows_};
}

int RecordedProcessListSource::readCount() {
  QMutexLocker locker(&mutex_);
  return readCount_;
}
