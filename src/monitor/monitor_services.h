#pragma once

#include "ai/openai_client.h"
#include "platform/clipboard.h"
#include "platform/clock.h"
#include "platform/cpu_ticks_source.h"
#include "platform/memory_source.h"
#include "platform/notification_center.h"
#include "platform/opener.h"
#include "platform/preferences.h"
#include "platform/process_launcher.h"
#include "platform/process_list_source.h"
#include "platform/process_viewer.h"
#include "platform/protected_processes.h"
#include "platform/secret_store.h"
#include "platform/system_actions.h"
#include "platform/trash.h"
#include "platform/user_caches.h"
#include "platform/volume_source.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QTimeZone>
#include <functional>
#include <memory>

// Everything the store takes from the host, handed in whole when the store is
// made. Production wires the real platform layer; tests pass doubles
// (MonitorDoubles). Every pointer must be set.
struct MonitorServices {
  std::shared_ptr<Clock> clock;
  std::shared_ptr<Preferences> preferences;
  std::shared_ptr<SecretStore> secrets;
  std::shared_ptr<ProcessLauncher> launcher;
  // Seams of the sampling readers the store creates and keeps.
  std::shared_ptr<CPUTicksSource> cpuTicks;
  std::shared_ptr<MemorySource> memory;
  std::shared_ptr<VolumeSource> volume;
  std::shared_ptr<ProcessListSource> processList;
  // The core processes of this host that are never offered for quitting.
  ProtectedProcessSet protectedProcesses = ProtectedProcessSet::host();
  // Quitting applications by name and purging the file caches.
  std::shared_ptr<SystemActions> systemActions;
  // Report copying and the reveal of exported files.
  std::shared_ptr<Clipboard> clipboard;
  std::shared_ptr<Opener> opener;
  // The desktop's own process viewer, behind the "Activity Monitor" buttons.
  std::shared_ptr<ProcessViewer> processViewer;
  // Warnings outside the window; the store answers their buttons.
  std::shared_ptr<NotificationCenter> notifications;
  // The OpenAI Responses API, at the address the client was made with.
  std::shared_ptr<const OpenAIClient> openAI;
  // Where cleanups and confirmed moves put files; nothing is ever deleted.
  std::shared_ptr<Trash> trash;

  // The launch arguments, program name first.
  QStringList arguments;
  // The home folder, from the bytes of HOME; empty when they are not valid
  // UTF-8 text, since as text they would name another folder beside it.
  // Nothing is read or made below an empty home.
  QString homePath;
  // The home folder's bytes, as the kernel spells them. Never used to name a
  // file: only to find paths under the home in texts already decoded, where
  // homePath is empty, so that they are redacted all the same.
  QByteArray homeBytes;
  // The running program's executable; Install copies the folder that holds
  // it. Empty when it cannot be told.
  QString applicationFilePath;
  // Where the reports folder lies by default: the Documents folder, else the
  // home folder; empty with an empty home, and where user-dirs.dirs names the
  // Documents folder in no valid UTF-8 text.
  QString documentsPath;
  // The user's caches folder (an empty path means ".cache" in the home
  // folder, and none with an empty home), and why $XDG_CACHE_HOME was passed
  // over for it, if it was.
  UserCachesFolder userCaches;
  QString userName;
  // The running system as people know it ("Debian GNU/Linux 12 (bookworm)"),
  // named in the AI prompts and the report the model reads.
  QString operatingSystemName = QStringLiteral("Linux");
  int activeProcessorCount = 1;
  // The zone wall-clock times are shown and stamped in.
  QTimeZone timeZone = QTimeZone::systemTimeZone();
  // A sentence for the activity log when the preferences could not be read at
  // start and were started afresh; empty when they loaded.
  QString preferencesLoadProblem;
  // Sampling loop: whether an optional client (the Tailscale CLI) is an
  // executable file at one of the places this platform installs it; empty
  // means the real file check. Tests point it at recorded clients.
  std::function<bool(const QString &path)> isExecutableFile;

  // The real host: preferences in the XDG config folder, the Secret Service,
  // posix_spawn, /proc and statvfs, this desktop's core processes.
  static MonitorServices production(const QStringList &arguments);
};
