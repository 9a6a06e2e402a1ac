/*
 * Decodes the update feed's JSON record field by field and returns the first problem as a
 * one-sentence UpdateError. A second step then applies the caller's rules for scheme, host, digest
 * and size. The helpers supply the digest checks, the URL test that both steps share, and an
 * installer file name built only from safe characters.
 */
#include "app/update_release.h"

#include "app/update_transfer.h"
#include "model/values.h"
#include "sampling/decimal_integer_text.h"

#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QJsonValue>
#include <cmath>

namespace {

// Beyond 2^53 a JSON number no longer holds every integer exactly.
constexpr double kLargestExactInteger = 9007199254740992.0;

// StrictMode refuses text that tolerant parsing would repair; relative addresses still pass here
// and are judged later by isAcceptableURL.
std::optional<QUrl> urlFrom(const QString &text) {
  const QUrl url(text, QUrl::StrictMode);
  if (text.isEmpty() || !url.isValid()) return std::nullopt;
  return url;
}

QString fileNameSafe(const QString &text) {
  QString safe;
  for (QChar c : text) {
    const bool allowed = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') ||
                         (c >= u'0' && c <= u'9') || c == u'.' || c == u'_' || c == u'+' ||
                         c == u'-';
    // Each other character becomes one underscore, so "1.2 beta/x" gives "1.2_beta_x" and no path
    // separator survives.
    safe += allowed ? c : QChar(u'_');
  }
  return safe;
}

UpdateError malformed(const QString &what) {
  return UpdateError{QStringLiteral("The update feed could not be read: %1.").arg(what)};
}

} // namespace

std::int64_t parseBuild(const QString &text) {
  // Any text that parseDecimalInteger refuses yields 0.
  return parseDecimalInteger(text).value_or(0);
}

QString hexDigest(const QByteArray &digest) {
  return QString::fromLatin1(digest.toHex());
}

bool isSHA256Text(const QString &text) {
  if (text.size() != 64) return false;
  for (QChar c : text) {
    const bool hex =
        (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
    if (!hex) return false;
  }
  return true;
}

bool isAcceptableURL(const QUrl &url, const QString &scheme) {
  // The host test refuses addresses such as "https:x", which have a scheme but no host to connect
  // to.
  return url.isValid() && !url.isRelative() && url.scheme() == scheme && !url.host().isEmpty();
}

std::variant<UpdateRelease, UpdateError> decodeUpdateRelease(const QByteArray &body) {
  QJsonParseError parseError{};
  const QJsonDocument document = QJsonDocument::fromJson(body, &parseError);
  if (parseError.error != QJsonParseError::NoError)
    return malformed(QStringLiteral("the body is not JSON (%1)").arg(parseError.errorString()));
  if (!document.isObject()) return malformed(QStringLiteral("the body is not a JSON object"));
  const QJsonObject object = document.object();

  UpdateRelease release;
  const QJsonValue version = object.value(QStringLiteral("version"));
  if (!version.isString()) return malformed(QStringLiteral("\"version\" is not a string"));
  release.version = version.toString();

  const QJsonValue build = object.value(QStringLiteral("build"));
  const double number = build.toDouble();
  if (!build.isDouble() || std::floor(number) != number || std::fabs(number) > kLargestExactInteger)
    return malformed(QStringLiteral("\"build\" is not an integer"));
  // By this point the value is whole and within 2^53, so it fits in 64 bits.
  release.build = truncateToInt64(number);

  const QJsonValue download = object.value(QStringLiteral("downloadURL"));
  // A missing key or a non-string gives no address and draws the same error as bad text.
  const std::optional<QUrl> downloadURL =
      download.isString() ? urlFrom(download.toString()) : std::nullopt;
  if (!downloadURL) return malformed(QStringLiteral("\"downloadURL\" is not an address"));
  release.downloadURL = *downloadURL;

  const QJsonValue digest = object.value(QStringLiteral("sha256"));
  if (!digest.isString()) return malformed(QStringLiteral("\"sha256\" is not a string"));
  release.sha256 = digest.toString();

  const QJsonValue notes = object.value(QStringLiteral("releaseNotesURL"));
  // Absent or null means no notes; any other value must be an address, or the whole record is
  // refused.
  if (!notes.isUndefined() && !notes.isNull()) {
    const std::optional<QUrl> notesURL =
        notes.isString() ? urlFrom(notes.toString()) : std::nullopt;
    if (!notesURL) return malformed(QStringLiteral("\"releaseNotesURL\" is not an address"));
    release.releaseNotesURL = *notesURL;
  }

  const QJsonValue size = object.value(QStringLiteral("size"));
  if (!size.isUndefined() && !size.isNull()) {
    const double bytes = size.toDouble();
    // Unlike build, size must be at least 1.
    if (!size.isDouble() || std::floor(bytes) != bytes || bytes < 1 || bytes > kLargestExactInteger)
      return malformed(QStringLiteral("\"size\" is not a positive integer"));
    release.size = truncateToInt64(bytes);
  }
  return release;
}

std::variant<UpdateRelease, UpdateError> validatedUpdateRelease(UpdateRelease release,
                                                                const QString &scheme,
                                                                const QString &downloadHost,
                                                                qint64 sizeLimit) {
  // The host is compared without regard to case; an empty downloadHost refuses every release.
  if (!isAcceptableURL(release.downloadURL, scheme) || downloadHost.isEmpty() ||
      release.downloadURL.host().compare(downloadHost, Qt::CaseInsensitive) != 0)
    return UpdateError{QStringLiteral("The update feed announced a download from an address "
                                      "that is not allowed.")};
  if (!isSHA256Text(release.sha256))
    return UpdateError{QStringLiteral("The update feed announced a malformed SHA-256 digest.")};
  // This is checked only when the feed gives a size. For example, 200000000 against a limit of
  // 104857600 reports 200000000 bytes against "100 MiB".
  if (release.size && *release.size > sizeLimit)
    return UpdateError{QStringLiteral("The update feed announced an installer of %1 bytes, more "
                                      "than the %2 Tarnwick accepts.")
                           .arg(*release.size)
                           .arg(byteCountText(sizeLimit))};
  // A bad notes link is dropped rather than refusing the release.
  if (release.releaseNotesURL && !isAcceptableURL(*release.releaseNotesURL, scheme))
    release.releaseNotesURL.reset();
  return release;
}

QString installerFileName(const UpdateRelease &release) {
  QString name = QStringLiteral("Tarnwick-Vannic-") + fileNameSafe(release.version) +
                 QStringLiteral("-build") + QString::number(release.build);
  // QFileInfo takes the text after the last dot: "/dl/setup.tar.gz" gives "gz".
  const QString suffix = QFileInfo(release.downloadURL.path()).suffix();
  // Only a suffix of 1 to 16 ASCII letters or digits is kept; otherwise the name has no extension.
  // Version "2.0 rc/1", build 57 and "setup.AppImage" give
  // "Tarnwick-Vannic-2.0_rc_1-build57.AppImage".
  bool plain = !suffix.isEmpty() && suffix.size() <= 16;
  for (QChar c : suffix)
    plain = plain && c.isLetterOrNumber() && c.unicode() < 128;
  if (plain) name += u'.' + suffix;
  return name;
}
