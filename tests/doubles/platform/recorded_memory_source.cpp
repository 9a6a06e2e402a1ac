/*
 * Returns the texts and pressure input fixed at construction on every call and ignores the runner,
 * so nothing is ever run.
 */
#include "platform/recorded_memory_source.h"

RecordedMemorySource::RecordedMemorySource(MemoryTexts texts, MemoryPressureInput pressure)
    : texts_(std::move(texts)), pressure_(std::move(pressure)) {}

MemoryTexts RecordedMemorySource::readMemoryTexts(const CommandTextRunner &) {
  return texts_;
}

MemoryPressureInput RecordedMemorySource::readPressureInput(const CommandTextRunner &) {
  return pressure_;
}
