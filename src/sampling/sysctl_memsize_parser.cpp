/*
 * Trims the sysctl text and reads it as a decimal integer; no number gives 0.0.
 */
#include "sampling/sysctl_memsize_parser.h"

#include "sampling/decimal_integer_text.h"

double parsePhysicalMemoryBytes(const QString &sysctlOutput) {
  const auto bytes = parseDecimalInteger(QStringView(sysctlOutput).trimmed());
  return bytes ? static_cast<double>(*bytes) : 0.0;
}
