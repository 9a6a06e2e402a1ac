#pragma once

#include <QHash>
#include <QString>
#include <QStringList>
#include <functional>

// Where this platform installs the clients the program names by their
// logical paths (the paths the allowlist checks). A client's package
// location on this platform is tried first, then the logical path itself;
// a path with no entry is only itself.
struct ExecutableLocations {
  // Logical path -> where this platform's packages put that client.
  QHash<QString, QStringList> packageLocations;

  // The places to look, in order, the logical path last.
  QStringList candidates(const QString &logicalPath) const;
  // The first candidate `isExecutable` accepts (the real file check when it
  // is empty); the logical path when none does.
  QString resolve(const QString &logicalPath,
                  const std::function<bool(const QString &)> &isExecutable = {}) const;

  static const ExecutableLocations &host();
};

// Whether a regular file that this user may execute exists at the path.
bool isExecutableFileAt(const QString &path);
