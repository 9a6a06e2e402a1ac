/*
 * Exports a diagnostic report as a text file named for the current time, into a reports folder
 * that defaults to one under Documents and can be set to any absolute path. Every path through the
 * export ends in a report sentence.
 */
#include "model/home_path.h"
#include "model/values.h"
#include "monitor/report.h"
#include "monitor/system_monitor.h"

#include "platform/export_file.h"
#include "platform/xdg_paths.h"
#include <QDateTime>
#include <QDir>
#include <QFile>

QString diagnosticsFileName(double referenceSeconds, const QTimeZone &zone) {
  // Reference seconds become Unix milliseconds, rounded down. Reference 0 in UTC is 978307200000
  // ms, which gives Tarnwick-Diagnostics-2001-01-01-000000.txt.
  const QDateTime moment = QDateTime::fromMSecsSinceEpoch(
      floorToInt64(unixSecondsFromReference(referenceSeconds) * 1000.0), zone);
  // The pattern is read with the C locale, so the stamp never takes the
  // user's digits or calendar.
  return QStringLiteral("Tarnwick-Diagnostics-") +
         QLocale::c().toString(moment, QStringLiteral("yyyy-MM-dd-HHmmss")) +
         QStringLiteral(".txt");
}

void SystemMonitor::exportDiagnostics() {
  const std::optional<QString> text = buildReport(false);
  if (!text) {
    report(QStringLiteral("No diagnostic sample is available yet."));
    return;
  }
  const QString folder = reportsFolder();
  const QString filePath =
      folder + QLatin1Char('/') + diagnosticsFileName(services_.clock->now(), services_.timeZone);

  // The checks run in order and the first problem stops the rest. Nothing is written into a folder
  // that cannot be named or created, and the file is revealed only after a successful write.
  std::optional<QString> failure = reportsFolderProblem();
  if (!failure) failure = createFolderWithParents(folder);
  if (!failure) failure = writeExportedFile(filePath, text->toUtf8());
  if (failure) {
    report(QStringLiteral("Could not export diagnostics: ") + *failure);
    return;
  }
  services_.opener->reveal(filePath);
  report(QStringLiteral("Exported diagnostics to ") + filePath + QLatin1Char('.'));
}

QString SystemMonitor::defaultReportsFolder() const {
  if (services_.documentsPath.isEmpty()) return {};
  return services_.documentsPath + QStringLiteral("/Tarnwick Reports");
}

std::optional<QString> SystemMonitor::reportsFolderProblem() const {
  const QString folder = reportsFolder();
  // An empty folder name is blamed on the home path when that is empty, and otherwise on the
  // Documents path.
  if (folder.isEmpty())
    return (services_.homePath.isEmpty()
                ? unnamedFolderReason()
                : QStringLiteral("the Documents folder's path (XDG_DOCUMENTS_DIR in "
                                 "user-dirs.dirs) is not valid UTF-8 text")) +
           QStringLiteral(", so the reports folder in it cannot be named.");
  if (lostBytesInDecoding(folder))
    return QStringLiteral("the reports folder's path %1 is not valid UTF-8 text.").arg(folder);
  return std::nullopt;
}

bool SystemMonitor::setReportsFolder(const QString &path) {
  // A relative folder would land wherever the program happened to start.
  if (path.trimmed().isEmpty() || !QDir::isAbsolutePath(path)) return false;
  // Trailing separators and dot segments are removed: "/home/u/a/../Reports/" is stored as
  // "/home/u/Reports".
  const QString folder = QDir::cleanPath(path);
  assignReportsFolder(folder);
  services_.preferences->setValue(reportsFolderKey(), folder);
  return true;
}
