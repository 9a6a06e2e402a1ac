#pragma once

#include "platform/memory_source.h"

// The test double: gives recorded texts and never runs anything.
class RecordedMemorySource final : public MemorySource {
public:
  RecordedMemorySource(MemoryTexts texts, MemoryPressureInput pressure);
  MemoryTexts readMemoryTexts(const CommandTextRunner &run) override;
  MemoryPressureInput readPressureInput(const CommandTextRunner &run) override;

private:
  MemoryTexts texts_;
  MemoryPressureInput pressure_;
};
