#pragma once

#include "model/local_records.h"

#include <QList>
#include <QString>

// The arguments that make "/bin/ps" print every process of every user as
// "pid pcpu pmem rss comm" rows without a header.
QStringList psArguments();

// Rows of that output in the order printed. Fields are separated by runs of
// blanks; the command name is the rest of the line after the blank that ends
// the resident size, so names with blanks survive whole (further blanks before
// the name stay at its front). A row with fewer than five fields or a number
// that does not parse is skipped. rssMB is the resident kilobytes / 1024.
QList<ProcessSample> parsePsOutput(const QString &output);
