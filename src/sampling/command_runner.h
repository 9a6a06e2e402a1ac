#pragma once

#include "platform/process_launcher.h"

#include <QString>
#include <QStringList>

// The metrics readers run their commands with this deadline.
inline constexpr double kMetricsCommandDeadlineSeconds = 2.0;

// Runs an allowlisted executable and gives its standard output as text.
// Refused paths start nothing and give the empty text with *refused set; the
// caller decides whether to report the refusal. Output that is not valid UTF-8,
// and a child that could not be started, give the empty text. The exit status
// is not consulted, and a run stopped at its deadline gives what it wrote so
// far. A child whose output passed the launcher's cap was stopped: its cut
// output is no answer, so that run gives the empty text with *overflowed set.
// With `mergeErrors`, standard error is part of the text, in the order written.
// Blocks the calling thread; safe from any thread.
QString runAllowlistedCommand(ProcessLauncher &launcher, const QString &path,
                              const QStringList &arguments, double timeoutSeconds,
                              bool *refused = nullptr, bool *overflowed = nullptr,
                              bool mergeErrors = false);
