#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

// The desktop's own process viewer (GNOME System Monitor, Plasma System
// Monitor, the Xfce task manager, ...), found through its desktop entry and
// started the freedesktop way: the entry's Exec split into an argument list
// with its field codes filled in, the program started by its exact path,
// detached, and never through a shell.

// One entry ready to start.
struct ProcessViewerEntry {
  QString id;       // the desktop file id, "org.gnome.SystemMonitor.desktop"
  QString name;     // its Name
  QString filePath; // the entry file
  QString program;  // absolute path of the executable
  QStringList arguments;
  QString workingFolder; // the entry's Path, or empty

  bool operator==(const ProcessViewerEntry &) const = default;
};

// Where applications' desktop entries live, the first the one that wins:
// $XDG_DATA_HOME/applications (~/.local/share/applications), then the
// applications folder of each of $XDG_DATA_DIRS (/usr/local/share:/usr/share
// when unset). Relative folders are ignored, as the XDG rules say.
QStringList xdgApplicationFolders(const QString &home);

// What the search needs to know of the session.
struct ProcessViewerSearch {
  QStringList applicationFolders;
  // $XDG_CURRENT_DESKTOP split at ":" ("ubuntu", "GNOME").
  QStringList currentDesktops;
  // $PATH split at ":"; a relative Exec program is looked for there.
  QStringList executableFolders;
  // Whether a regular file this user may execute is at the path.
  std::function<bool(const QString &path)> isExecutable;
};

// The entry to open: the known viewers first (the current desktop's own
// before the others), then any other application whose Categories hold both
// System and Monitor, by id. An entry counts when it is an application that
// is neither hidden (an earlier folder's Hidden entry of the same id hides
// the later ones) nor shown only in other desktops, does not need a
// terminal, passes its TryExec, has an Exec that parses, and names a program
// that is found and is not a shell: a command line from a file is never run
// through one. Nothing when no entry counts.
std::optional<ProcessViewerEntry> findProcessViewer(const ProcessViewerSearch &search);

// What one request to open the viewer gave.
struct ProcessViewerOutcome {
  enum class Kind { opened, notInstalled, failed };
  Kind kind = Kind::notInstalled;
  QString name;  // the viewer's name, when one was found
  QString error; // why it could not be started
};

// Opens the process viewer. Blocks for the search of the application folders
// and the start; safe from any thread.
class ProcessViewer {
public:
  virtual ~ProcessViewer() = default;
  virtual ProcessViewerOutcome open() = 0;
};

// The session's viewer: the search reads this process's environment at each
// request, so a viewer installed meanwhile is found.
class DesktopProcessViewer final : public ProcessViewer {
public:
  // Starts the program detached; false with the reason when it could not be.
  using Starter = std::function<bool(const QString &program, const QStringList &arguments,
                                     const QString &workingFolder, QString *error)>;
  static bool startDetached(const QString &program, const QStringList &arguments,
                            const QString &workingFolder, QString *error);

  explicit DesktopProcessViewer(QString home, Starter starter = startDetached);
  ProcessViewerOutcome open() override;

private:
  QString home_;
  Starter starter_;
};
