/*
 * Runs an allowlisted executable through the launcher and turns its result into a CommandOutcome,
 * the one place that checks the allowlist, the output cap and UTF-8. runAllowlistedCommand reduces
 * that outcome to text and two optional flags. OverflowStreaks keeps, under a mutex, the set of
 * overflowing argument lists for each path, so an overflow is told once per streak.
 */
#include "sampling/command_runner.h"

#include "sampling/command_safety_policy.h"

#include <QStringDecoder>

CommandOutcome runAllowlistedCommandOutcome(ProcessLauncher &launcher, const QString &path,
                                            const QStringList &arguments, double timeoutSeconds,
                                            bool mergeErrors) {
  CommandOutcome outcome;
  // The allowlist is checked before anything starts; a refusal leaves launched false and exitCode
  // -1.
  if (!CommandSafetyPolicy::isAllowedExecutable(path)) {
    outcome.refused = true;
    return outcome;
  }

  const LaunchResult result = mergeErrors
                                  ? launcher.runMergingErrors(path, arguments, timeoutSeconds)
                                  : launcher.run(path, arguments, timeoutSeconds);
  // Copied before the early returns, so an overflowed or undecodable run still reports its timeout
  // and exit code.
  outcome.launched = result.launched;
  outcome.timedOut = result.timedOut;
  outcome.exitCode = result.exitCode;
  if (!result.launched) return outcome;
  // Checked before decoding, so cut output never reaches the text.
  if (result.outputOverflowed) {
    outcome.overflowed = true;
    return outcome;
  }

  // Strict: any malformed or truncated sequence gives the empty text rather
  // than replacement characters a parser could misread. A leading byte-order
  // mark is kept, as the output is given back unchanged.
  QStringDecoder decoder(QStringDecoder::Utf8,
                         QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
  QString text = decoder.decode(result.standardOutput);
  if (decoder.hasError()) {
    outcome.notUtf8 = true;
    return outcome;
  }
  outcome.text = std::move(text);
  return outcome;
}

QString runAllowlistedCommand(ProcessLauncher &launcher, const QString &path,
                              const QStringList &arguments, double timeoutSeconds, bool *refused,
                              bool *overflowed, bool mergeErrors) {
  CommandOutcome outcome =
      runAllowlistedCommandOutcome(launcher, path, arguments, timeoutSeconds, mergeErrors);
  if (refused) *refused = outcome.refused;
  if (overflowed) *overflowed = outcome.overflowed;
  return std::move(outcome.text);
}

bool OverflowStreaks::startsStreak(const QString &path, const QStringList &arguments,
                                   bool overflowed) {
  QMutexLocker lock(&mutex_);
  // A clean run ends only its own command's streak; the set is erased once empty. Example: ps A
  // overflows (true), ps B overflows (false), both run clean, then A overflows again (true).
  if (!overflowed) {
    const auto found = overflowing_.find(path);
    if (found != overflowing_.end()) {
      found->remove(arguments);
      if (found->isEmpty()) overflowing_.erase(found);
    }
    return false;
  }
  QSet<QStringList> &commands = overflowing_[path];
  const bool starts = commands.isEmpty();
  commands.insert(arguments);
  return starts;
}
