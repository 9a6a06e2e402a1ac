#include "sampling/command_runner.h"

#include "sampling/command_safety_policy.h"

#include <QStringDecoder>

QString runAllowlistedCommand(ProcessLauncher &launcher, const QString &path,
                              const QStringList &arguments, double timeoutSeconds, bool *refused,
                              bool *overflowed, bool mergeErrors) {
  if (overflowed) *overflowed = false;
  const bool allowed = CommandSafetyPolicy::isAllowedExecutable(path);
  if (refused) *refused = !allowed;
  if (!allowed) return QString();

  const LaunchResult result = mergeErrors
                                  ? launcher.runMergingErrors(path, arguments, timeoutSeconds)
                                  : launcher.run(path, arguments, timeoutSeconds);
  if (!result.launched) return QString();
  if (result.outputOverflowed) {
    if (overflowed) *overflowed = true;
    return QString();
  }

  // Strict: any malformed or truncated sequence gives the empty text rather
  // than replacement characters a parser could misread. A leading byte-order
  // mark is kept, as the output is given back unchanged.
  QStringDecoder decoder(QStringDecoder::Utf8,
                         QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
  const QString text = decoder.decode(result.standardOutput);
  if (decoder.hasError()) return QString();
  return text;
}
