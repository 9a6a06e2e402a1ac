/*
 * Implements the scripted launcher: the script calls file results under entries keyed by
 * executable plus exact arguments, or by executable alone for the any-arguments form. run logs
 * each call, picks the matching entry and hands back its queued results. One mutex covers entries
 * and calls; the convenience helpers build a LaunchResult and pass it to script, which takes the
 * lock once.
 */
#include "platform/scripted_process_launcher.h"

#include <QMutexLocker>

// Needs mutex_ held. Reuses an entry with the same key, so repeated scripting extends one queue; a
// duplicate exact entry would never be reached, because run stops at the first exact match.
ScriptedProcessLauncher::Entry &
ScriptedProcessLauncher::entryFor(const QString &executable,
                                  const std::optional<QStringList> &arguments) {
  for (Entry &entry : entries_) {
    if (entry.executable == executable && entry.arguments == arguments) return entry;
  }
  entries_.append(Entry{executable, arguments, {}});
  return entries_.last();
}

void ScriptedProcessLauncher::script(const QString &executable, const QStringList &arguments,
                                     const LaunchResult &result) {
  QMutexLocker lock(&mutex_);
  entryFor(executable, arguments).results.append(result);
}

void ScriptedProcessLauncher::scriptOutput(const QString &executable, const QStringList &arguments,
                                           const QByteArray &standardOutput, int exitCode) {
  LaunchResult result;
  result.launched = true;
  result.exitCode = exitCode;
  result.standardOutput = standardOutput;
  script(executable, arguments, result);
}

void ScriptedProcessLauncher::scriptNotLaunched(const QString &executable,
                                                const QStringList &arguments) {
  // A default LaunchResult, the same answer run gives when nothing matches.
  script(executable, arguments, LaunchResult{});
}

void ScriptedProcessLauncher::scriptTimedOut(const QString &executable,
                                             const QStringList &arguments,
                                             const QByteArray &partialOutput) {
  LaunchResult result;
  result.launched = true;
  result.timedOut = true;
  result.standardOutput = partialOutput;
  script(executable, arguments, result);
}

void ScriptedProcessLauncher::scriptForAnyArguments(const QString &executable,
                                                    const LaunchResult &result) {
  QMutexLocker lock(&mutex_);
  entryFor(executable, std::nullopt).results.append(result);
}

LaunchResult ScriptedProcessLauncher::run(const QString &executable, const QStringList &arguments,
                                          double deadlineSeconds) {
  QMutexLocker lock(&mutex_);
  // Logged before matching, so unscripted runs appear in calls() too.
  calls_.append(Call{executable, arguments, deadlineSeconds});
  Entry *match = nullptr;
  for (Entry &entry : entries_) {
    if (entry.executable != executable) continue;
    // An exact-arguments entry wins wherever it sits; the first wildcard seen is only remembered
    // as a fallback. E.g. entries [any, (-a)] run with (-a) pick the second.
    if (entry.arguments == arguments) {
      match = &entry;
      break;
    }
    if (!entry.arguments && !match) match = &entry;
  }
  if (!match || match->results.isEmpty()) return LaunchResult{};
  // E.g. queue [A, B]: the first run takes A, leaving [B]; every later run copies B without
  // removing it.
  return match->results.size() > 1 ? match->results.takeFirst() : match->results.first();
}

QList<ScriptedProcessLauncher::Call> ScriptedProcessLauncher::calls() const {
  QMutexLocker lock(&mutex_);
  return calls_;
}

void ScriptedProcessLauncher::clearCalls() {
  QMutexLocker lock(&mutex_);
  calls_.clear();
}
