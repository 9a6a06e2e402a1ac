#pragma once

#include <QString>

// Error texts from outside (an HTTP error body, a keyring's message) may echo
// a secret they were given, whole, cut short, JSON-escaped or
// percent-encoded. Before such a text is shown or logged, every run of at
// least `shortestRun` characters of the secret is replaced by "[hidden key]",
// in any of those forms. A secret shorter than the run is hidden where it
// appears whole.
inline constexpr qsizetype secretRunLength = 8;
QString withoutSecretRuns(const QString &text, const QString &secret,
                          qsizetype shortestRun = secretRunLength);
