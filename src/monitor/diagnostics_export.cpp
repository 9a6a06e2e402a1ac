#include "model/values.h"
#include "monitor/report.h"
#include "monitor/system_monitor.h"

#include "platform/atomic_file.h"
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <filesystem>
#include <system_error>

namespace {

// Creates the folder with every missing parent. The error, when there is one,
// is the system's own reason ("Permission denied", "Not a directory").
std::optional<QString> createFolder(const QString &path) {
  std::error_code error;
  const std::filesystem::path folder(QFile::encodeName(path).toStdString());
  std::filesystem::create_directories(folder, error);
  if (error) return QString::fromLocal8Bit(error.message());
  // An existing file of that name is no folder to write into.
  if (!std::filesystem::is_directory(folder, error))
    return QString::fromLocal8Bit(std::make_error_code(std::errc::not_a_directory).message());
  return std::nullopt;
}

// The atomic write would replace the link's target, which may be any file the
// user can write; a link at the report's name is refused instead.
std::optional<QString> refuseLink(const QString &filePath) {
  std::error_code error;
  const auto status =
      std::filesystem::symlink_status(QFile::encodeName(filePath).toStdString(), error);
  if (!error && std::filesystem::is_symlink(status))
    return filePath + QStringLiteral(" is a link; it was left as it is");
  return std::nullopt;
}

} // namespace

QString diagnosticsFileName(double referenceSeconds, const QTimeZone &zone) {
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

  std::optional<QString> failure = createFolder(folder);
  if (!failure) failure = refuseLink(filePath);
  if (!failure) failure = writeFileAtomically(filePath, text->toUtf8());
  if (failure) {
    report(QStringLiteral("Could not export diagnostics: ") + *failure);
    return;
  }
  services_.opener->reveal(filePath);
  report(QStringLiteral("Exported diagnostics to ") + filePath + QLatin1Char('.'));
}

bool SystemMonitor::setReportsFolder(const QString &path) {
  // A relative folder would land wherever the program happened to start.
  if (path.trimmed().isEmpty() || !QDir::isAbsolutePath(path)) return false;
  const QString folder = QDir::cleanPath(path);
  assignReportsFolder(folder);
  services_.preferences->setValue(reportsFolderKey(), folder);
  return true;
}
