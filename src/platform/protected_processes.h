#pragma once

#include <QString>
#include <QStringList>

// The processes this program never offers to quit whatever the user says:
// the system's core processes, whose loss takes the session (and unsaved
// work) down with them. A process is in the set when the last component of
// its command is one of `names` (exactly, case matters) or its command begins
// with one of `commandPrefixes`. Plain data: tests build sets of their own.
struct ProtectedProcessSet {
  QStringList names;
  QStringList commandPrefixes;

  // The Mac's core processes and the system's own folders.
  static ProtectedProcessSet mac();
  // A Linux desktop's: init and the service manager, the display server, the
  // desktop shell and window manager, the session and display managers, the
  // message bus, audio and portal services, login and polkit services, the
  // keyring daemon and this program; and the folders of system daemons.
  // Kernel threads are protected under any set, by the kernel's flag.
  static ProtectedProcessSet linuxDesktop();
  // The set of the host this program runs on.
  static const ProtectedProcessSet &host();
};
