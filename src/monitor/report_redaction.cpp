#include "monitor/report_redaction.h"

#include "sampling/process_classification.h"

#include <QDir>
#include <QFile>
#include <QList>
#include <QRegularExpression>
#include <algorithm>

namespace {

QString withoutProcessNumbers(const QString &text) {
  static const QRegularExpression number(QStringLiteral(R"(\b(process|pid)(\s*[:=#]?\s*)\d+\b)"),
                                         QRegularExpression::CaseInsensitiveOption);
  QString result = text;
  result.replace(number, QStringLiteral("\\1\\2redacted"));
  return result;
}

// Where a path may start: the text's start, or after a blank or an opening
// mark.
bool startsAWord(const QString &text, qsizetype at) {
  if (at == 0) return true;
  const QChar before = text.at(at - 1);
  return before.isSpace() || QStringLiteral("(\"'=:,[<").contains(before);
}

// The ends of the home folders a path may start with, at `at`; 0 when none.
qsizetype homeRootLength(const QString &text, qsizetype at, const QString &homePath) {
  const QStringView rest = QStringView(text).mid(at);
  if (rest.startsWith(u"~/")) return 2;
  if (!homePath.isEmpty() && homePath != u"/" && rest.startsWith(homePath) &&
      rest.mid(homePath.size()).startsWith(u'/'))
    return homePath.size() + 1;
  if (rest.startsWith(u"/root/")) return 6;
  for (const QStringView parent :
       {QStringView(u"/home/"), QStringView(u"/Users/"), QStringView(u"/var/home/")}) {
    if (!rest.startsWith(parent)) continue;
    const qsizetype slash = rest.indexOf(u'/', parent.size());
    if (slash <= parent.size()) continue;
    const QStringView user = rest.mid(parent.size(), slash - parent.size());
    // Account names hold no blanks; "/home/ann stays, /x/" is no path.
    if (std::none_of(user.begin(), user.end(), [](QChar c) { return c.isSpace(); }))
      return slash + 1;
  }
  return 0;
}

QString withoutHomeFolders(const QString &text, const QString &homePath) {
  // Where each path under a home folder starts, and how long its root is.
  QList<QPair<qsizetype, qsizetype>> roots;
  for (qsizetype at = 0; at < text.size(); ++at) {
    const QChar c = text.at(at);
    if ((c != u'/' && c != u'~') || !startsAWord(text, at)) continue;
    if (const qsizetype root = homeRootLength(text, at, homePath)) {
      roots.append({at, root});
      at += root - 1;
    }
  }
  if (roots.isEmpty()) return text;

  QString result;
  qsizetype copied = 0;
  for (qsizetype i = 0; i < roots.size(); ++i) {
    const auto [start, root] = roots[i];
    // A path runs to the end of its field (names may hold blanks) or to the
    // next path; its folders are everything up to its last slash there.
    qsizetype end = i + 1 < roots.size() ? roots[i + 1].first : text.size();
    for (qsizetype j = start; j < end; ++j)
      if (text.at(j) == u'\t' || text.at(j) == u'\n') {
        end = j;
        break;
      }
    const qsizetype lastSlash = text.lastIndexOf(u'/', end - 1);
    result += QStringView(text).mid(copied, start - copied);
    copied = std::max(lastSlash + 1, start + root);
  }
  result += QStringView(text).mid(copied);
  return result;
}

} // namespace

QString homeForRedaction(const QString &homePath, const QByteArray &homeBytes) {
  if (!homePath.isEmpty() || homeBytes.isEmpty()) return homePath;
  return QDir::cleanPath(QFile::decodeName(homeBytes));
}

QString redactedFreeText(const QString &text, const QString &homePath) {
  return withoutHomeFolders(withoutProcessNumbers(text), homePath);
}

QString redactedGroupName(const QString &group) {
  // A process named by its number ("process 4242"), and one shown by its
  // whole path, give their group that name.
  QString name = withoutProcessNumbers(group);
  if (name.startsWith(u'/')) name = name.mid(name.lastIndexOf(u'/') + 1);
  return name;
}

QString redactedProcessName(const QString &command) {
  return redactedGroupName(appGroupName(displayNameView(command).toString()));
}
