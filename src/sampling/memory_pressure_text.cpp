/*
 * Trims the pressure text, substituting a fixed message when empty.
 */
#include "sampling/memory_pressure_text.h"

QString memoryPressureSentence(const QString &output) {
  const QString trimmed = output.trimmed();
  return trimmed.isEmpty() ? kMemoryPressureUnavailable : trimmed;
}
