#pragma once

#include <QByteArray>
#include <QString>

// The name of the running system as people know it, read from os-release
// (freedesktop): PRETTY_NAME, else NAME, else "Linux". One line of at most
// a hundred and twenty characters, since it goes into texts others read.
QString operatingSystemNameFrom(const QByteArray &osRelease);

// The name of this host's system: /etc/os-release, or /usr/lib/os-release
// when that is missing. Reads at most a few kilobytes of a regular file, so
// a FIFO or a huge file in its place cannot hold up the caller.
QString hostOperatingSystemName();
