/*
 * Finds the system's display name by reading the os-release text from /etc, or from /usr/lib when
 * the first read gives no bytes, then scanning its KEY=value lines for PRETTY_NAME and NAME. Each
 * value is unquoted by valueOf and made into one bounded printable line by flattened before
 * PRETTY_NAME, then NAME, then "Linux" is chosen.
 */
#include "platform/os_release.h"

#include <QList>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr qsizetype kLongestName = 120;
// A longer file is parsed from its first 64 KiB only.
constexpr qsizetype kLargestFile = 64 * 1024;

// A value as os-release writes it: bare, or in double or single quotes, with
// backslash escapes inside double quotes.
QString valueOf(const QByteArray &raw) {
  const QByteArray text = raw.trimmed();
  if (text.size() >= 2 && (text.front() == '"' || text.front() == '\'') &&
      text.back() == text.front()) {
    const bool escapes = text.front() == '"';
    QByteArray value;
    for (qsizetype i = 1; i + 1 < text.size(); ++i) {
      // A backslash takes the next byte literally unless that byte is the closing quote: "a\"b"
      // gives a"b, while a backslash just before the closing quote is kept.
      if (escapes && text.at(i) == '\\' && i + 2 < text.size()) ++i;
      value.append(text.at(i));
    }
    return QString::fromUtf8(value);
  }
  return QString::fromUtf8(text);
}

// One line of printable text, bounded.
QString flattened(const QString &text) {
  QString line;
  for (const QChar c : text)
    line.append(c.isPrint() ? c : QChar(u' '));
  // The cut at 120 characters may leave a trailing space, hence the last trim.
  return line.simplified().left(kLongestName).trimmed();
}

QByteArray readSmallRegularFile(const char *path) {
  // Non-blocking so that opening a FIFO returns at once; fstat then refuses anything but a regular
  // file.
  const int fd = ::open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return {};
  QByteArray contents;
  struct stat info {};
  if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode)) {
    contents.resize(kLargestFile);
    qsizetype filled = 0;
    while (filled < contents.size()) {
      const ssize_t got = ::read(fd, contents.data() + filled, contents.size() - filled);
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) break;
      filled += got;
    }
    contents.resize(filled);
  }
  ::close(fd);
  return contents;
}

} // namespace

QString operatingSystemNameFrom(const QByteArray &osRelease) {
  QString pretty;
  QString name;
  for (const QByteArray &line : osRelease.split('\n')) {
    const qsizetype equals = line.indexOf('=');
    // Lines with nothing before '=' and comment lines are skipped; a key met twice keeps its last
    // value.
    if (equals <= 0 || line.trimmed().startsWith('#')) continue;
    const QByteArray key = line.left(equals).trimmed();
    if (key == "PRETTY_NAME")
      pretty = flattened(valueOf(line.mid(equals + 1)));
    else if (key == "NAME")
      name = flattened(valueOf(line.mid(equals + 1)));
  }
  if (!pretty.isEmpty()) return pretty;
  if (!name.isEmpty()) return name;
  return QStringLiteral("Linux");
}

QString hostOperatingSystemName() {
  QByteArray text = readSmallRegularFile("/etc/os-release");
  if (text.isEmpty()) text = readSmallRegularFile("/usr/lib/os-release");
  return operatingSystemNameFrom(text);
}
