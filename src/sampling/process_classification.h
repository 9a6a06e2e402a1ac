#pragma once

// Turning raw processes into what the program shows and acts on: a short
// display name, an app group, whether the process may never be quit, and one
// AppImpact per app group.
//
// Everything here is pure and runs on any thread. The grouping pass runs on
// the sampling worker, so it never reads the store: the caller hands over a
// copy of the Never Quit list and the identity of this program.

#include "model/local_records.h"
#include "platform/protected_processes.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <cstdint>

// Who this program is, so it never offers to quit itself, and which of the
// host's processes are its core ones. Injected so tests do not depend on the
// pid they happen to run under or on the platform they run on.
struct ProcessIdentity {
  std::int64_t ownPid = 0;
  ProtectedProcessSet protection = ProtectedProcessSet::host();

  static ProcessIdentity current();
  static ProcessIdentity current(const ProtectedProcessSet &protection);
};

// The app group of a display name: a fixed list of substring rules on the
// lower-cased name; a name no rule claims is its own group, case unchanged.
QString appGroupName(const QString &displayName);

// Whether a name is written as the process list shows a kernel thread:
// "[kworker/0:1H]".
bool isKernelThreadForm(QStringView name);

// The last path component of a command; the command itself when that is
// empty, when the command is a bracketed kernel-thread name such as
// "[kworker/0:1H]" or a process shown by its number with its own name quoted
// ("process 4242 \"[kworker/0:1H]\""), whose slashes are part of the name, and
// when that component alone would pass for a kernel thread's name. A view
// into `command`, for hot loops that must not allocate.
QStringView displayNameView(const QString &command);

// The built-in protection with an explicit identity: this program, PID 1 and
// kernel threads (by the kernel's flag the sample carries, never by a
// "[name]") under any set, and the set's names and folders.
// ProcessSample::isProtected is this with ProcessIdentity::current().
bool hasBuiltInProtection(const ProcessSample &process, const ProcessIdentity &identity);

// The user's Never Quit list: app-group names, matched exactly (case matters)
// but by canonical equivalence, so a decomposed accent still matches.
class NeverQuitNames {
public:
  NeverQuitNames() = default;
  explicit NeverQuitNames(const QSet<QString> &names);
  explicit NeverQuitNames(const QStringList &names);

  bool contains(const QString &groupName) const;
  bool isEmpty() const { return canonical_.isEmpty(); }

private:
  QSet<QString> canonical_;
};

// The AppImpact of one non-empty group. topPID is the first member in
// ProcessLoadOrder among those that may be quit (all members when none may).
AppImpact makeAppImpact(const QString &name, const QList<ProcessSample> &processes,
                        const NeverQuitNames &neverQuit, const ProcessIdentity &identity);

// Groups every process by app group and builds one AppImpact per group, in
// grouping order; the sampling pass filters, sorts and cuts the result.
QList<AppImpact> makeAppImpacts(const QList<ProcessSample> &processes,
                                const NeverQuitNames &neverQuit, const ProcessIdentity &identity);

// Up to 8 processes of `latest` in the same app group as `process`, largest
// resident memory first (HelperProcessOrder).
QList<ProcessSample> relatedHelperProcesses(const QList<ProcessSample> &latest,
                                            const ProcessSample &process);
