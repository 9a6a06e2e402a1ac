#pragma once

#include <QString>

// Installed memory in bytes from "sysctl -n hw.memsize" output: the trimmed
// text as a decimal integer (an optional sign allowed). Empty or unparsable
// output gives 0.
double parsePhysicalMemoryBytes(const QString &sysctlOutput);
