#pragma once

#include <QString>

// Shows `path` with a leading `home` folder as "~". Only a whole leading
// component matches: "/home/bob2/x" stays as it is for home "/home/bob", and
// a home of "/" (or an empty one) abbreviates nothing.
QString abbreviatingHome(const QString &path, const QString &home);

// Whether a path decoded from the kernel's bytes lost some of them: an
// invalid UTF-8 sequence decodes to U+FFFD, and encoding the text again
// names another file than the one meant.
bool lostBytesInDecoding(const QString &path);
