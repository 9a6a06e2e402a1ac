#pragma once

#include <QStringView>
#include <cstdint>
#include <optional>

// A decimal integer over the whole text with an optional leading "+" or "-"
// (one sign at most), as command-line tools print them. Values beyond the
// int64 range, blanks and anything else give absent.
std::optional<std::int64_t> parseDecimalInteger(QStringView text);
