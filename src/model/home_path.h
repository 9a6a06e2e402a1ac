#pragma once

#include <QString>

// Shows `path` with a leading `home` folder as "~". Only a whole leading
// component matches: "/home/bob2/x" stays as it is for home "/home/bob", and
// a home of "/" (or an empty one) abbreviates nothing.
QString abbreviatingHome(const QString &path, const QString &home);
