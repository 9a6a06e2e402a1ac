/*
 * Maps a logical client path to the places a platform package installs it. Those places are tried
 * first, and the logical path is the fallback. host gives one Linux mapping and none on macOS.
 */
#include "platform/executable_locations.h"

#include <QFileInfo>

QStringList ExecutableLocations::candidates(const QString &logicalPath) const {
  QStringList places = packageLocations.value(logicalPath);
  // Removing the logical path before appending it keeps it from being tried twice and always puts
  // it last.
  places.removeAll(logicalPath);
  places.append(logicalPath);
  return places;
}

QString
ExecutableLocations::resolve(const QString &logicalPath,
                             const std::function<bool(const QString &)> &isExecutable) const {
  for (const QString &place : candidates(logicalPath)) {
    if (isExecutable ? isExecutable(place) : isExecutableFileAt(place)) return place;
  }
  return logicalPath;
}

const ExecutableLocations &ExecutableLocations::host() {
#ifdef Q_OS_MACOS
  static const ExecutableLocations locations;
#else
  // Linux packages put the Tailscale client with the system's own binaries.
  static const ExecutableLocations locations{
      {{QStringLiteral("/usr/local/bin/tailscale"), {QStringLiteral("/usr/bin/tailscale")}}}};
#endif
  return locations;
}

bool isExecutableFileAt(const QString &path) {
  const QFileInfo info(path);
  return info.isFile() && info.isExecutable();
}
