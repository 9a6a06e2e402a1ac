/*
 * Checks the pure helpers behind an update: parsing build texts, SHA-256 hex text, the scheme gate
 * on addresses, decoding the feed's JSON record, validating it against a pinned scheme, host and
 * size limit, and naming the saved installer. Each test pairs good inputs with bad ones and
 * expects the bad ones to yield zero, false or an UpdateError. decodeUpdateRelease and
 * validatedUpdateRelease both return a variant of UpdateRelease or UpdateError. So checking the
 * JSON's shape and checking the record against the running configuration are separate steps, each
 * tested on its own.
 */
#include "app/update_release.h"

#include <QCryptographicHash>
#include <gtest/gtest.h>

namespace {

TEST(UpdateRelease, BuildTextsParseStrictly) {
  // Only an optional sign followed by decimal digits parses. Surrounding spaces, a decimal point,
  // a hex prefix, a second sign, the empty text or a value too large for 64 bits all give 0, so
  // "99999999999999999999" yields 0 rather than a clipped number.
  const QList<std::pair<QString, std::int64_t>> cases{
      {"12", 12}, {"+7", 7}, {"-3", -3},  {" 12", 0}, {"12 ", 0},
      {"1.2", 0}, {"", 0},   {"0x1F", 0}, {"+-1", 0}, {"99999999999999999999", 0},
  };
  for (const auto &[text, build] : cases)
    EXPECT_EQ(parseBuild(text), build) << text.toStdString();
}

TEST(UpdateRelease, DigestsAreLowerCaseHexAndChecksAcceptEitherCase) {
  const QByteArray digest = QCryptographicHash::hash("abc", QCryptographicHash::Sha256);
  // hexDigest writes lower case, so the expected text is all lower case.
  const QString hex = hexDigest(digest);
  EXPECT_EQ(hex, "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  EXPECT_TRUE(isSHA256Text(hex));
  EXPECT_TRUE(isSHA256Text(hex.toUpper()));
  // Rejected in turn: one digit short, one digit extra, a non-hex letter, a trailing newline, a
  // leading space that keeps the length at 64, and the empty text.
  for (const QString &bad :
       {hex.left(63), hex + "a", hex.left(63) + "g", hex + "\n", " " + hex.left(63), QString()})
    EXPECT_FALSE(isSHA256Text(bad)) << bad.toStdString();
}

TEST(UpdateRelease, OnlyHttpsAddressesAreFetched) {
  const QString https = QStringLiteral("https");
  EXPECT_TRUE(isAcceptableURL(QUrl("https://updates.example.org/feed.json"), https));
  // The scheme must equal the given one and a host must be present, so a bare path, an empty
  // address and an https address with an empty host all fail.
  for (const char *url : {"http://updates.example.org/feed.json", "HTTPS-ish://x/y",
                          "file:///etc/passwd", "/feed.json", "https:///nohost", ""})
    EXPECT_FALSE(isAcceptableURL(QUrl(url), https)) << url;
}

// Wraps comma-separated fields in braces to make one JSON object body.
QByteArray feed(const QString &fields) {
  return ("{" + fields + "}").toUtf8();
}

TEST(UpdateRelease, TheRecordDecodesByTheFeedRules) {
  const QString base =
      R"("version":"2.0","build":42,"downloadURL":"https://dl.example.org/T.AppImage","sha256":")" +
      QString(64, u'a') + "\"";
  // Unknown fields are ignored, and a null releaseNotesURL decodes as absent rather than as an
  // error.
  const auto good = decodeUpdateRelease(feed(base + R"(,"extra":[1],"releaseNotesURL":null)"));
  ASSERT_TRUE(std::holds_alternative<UpdateRelease>(good));
  const UpdateRelease &release = std::get<UpdateRelease>(good);
  EXPECT_EQ(release.version, "2.0");
  EXPECT_EQ(release.build, 42);
  EXPECT_FALSE(release.releaseNotesURL.has_value());
  EXPECT_FALSE(release.size.has_value());
  const auto sized = decodeUpdateRelease(feed(base + R"(,"size":80000)"));
  ASSERT_TRUE(std::holds_alternative<UpdateRelease>(sized));
  EXPECT_EQ(std::get<UpdateRelease>(sized).size, 80000);

  QList<QByteArray> broken{
      "not json",
      "[1]",
      feed(R"("build":42,"downloadURL":"https://d/x","sha256":"a")"),
      feed(R"("version":"2","build":"42","downloadURL":"https://d/x","sha256":"a")"),
      feed(R"("version":"2","build":4.5,"downloadURL":"https://d/x","sha256":"a")"),
      feed(R"("version":"2","build":42,"downloadURL":"","sha256":"a")"),
      feed(R"("version":"2","build":42,"downloadURL":"https://d/x","sha256":1)"),
      feed(
          R"("version":"2","build":42,"downloadURL":"https://d/x","sha256":"a","releaseNotesURL":5)"),
  };
  // A size of zero, a negative, a fraction, a quoted number or 1e300 fails the whole record, while
  // 80000 decodes.
  for (const char *size : {"0", "-1", "1.5", "\"80000\"", "1e300"})
    broken.append(feed(base + R"(,"size":)" + size));
  for (const QByteArray &body : broken)
    EXPECT_TRUE(std::holds_alternative<UpdateError>(decodeUpdateRelease(body))) << body.data();
}

TEST(UpdateRelease, ValidationPinsTheDownloadHostAndDigest) {
  UpdateRelease release;
  release.version = "2.0";
  release.build = 3;
  // An upper-case digest passes validation, just as isSHA256Text accepts either case.
  release.sha256 = QString(64, u'F');
  release.downloadURL = QUrl("https://dl.example.org/T.AppImage");
  release.releaseNotesURL = QUrl("https://example.org/notes");
  const QString https = QStringLiteral("https");
  const QString host = QStringLiteral("dl.example.org");
  const qint64 limit = 1000;
  EXPECT_TRUE(
      std::holds_alternative<UpdateRelease>(validatedUpdateRelease(release, https, host, limit)));

  struct Case {
    QString url;
    QString sha;
  };
  // The host must equal the pinned one exactly, so a name that merely starts with it fails. A
  // digest of 63 or 65 characters, or one with a non-hex letter, fails too.
  const QList<Case> rejected{{"http://dl.example.org/T", QString(64, u'a')},
                             {"https://evil.example.org/T", QString(64, u'a')},
                             {"https://dl.example.org.evil/T", QString(64, u'a')},
                             {"https://dl.example.org/T", QString(63, u'a')},
                             {"https://dl.example.org/T", QString(65, u'a')},
                             {"https://dl.example.org/T", QString(63, u'a') + "g"}};
  for (const Case &c : rejected) {
    UpdateRelease bad = release;
    bad.downloadURL = QUrl(c.url);
    bad.sha256 = c.sha;
    EXPECT_TRUE(
        std::holds_alternative<UpdateError>(validatedUpdateRelease(bad, https, host, limit)))
        << c.url.toStdString() << " " << c.sha.toStdString();
  }

  // An announced size up to the limit passes; one beyond it is refused
  // before any byte is fetched.
  UpdateRelease sized = release;
  // The limit is inclusive: a size of 1000 passes and 1001 fails.
  sized.size = limit;
  EXPECT_TRUE(
      std::holds_alternative<UpdateRelease>(validatedUpdateRelease(sized, https, host, limit)));
  sized.size = limit + 1;
  const auto tooLarge = validatedUpdateRelease(sized, https, host, limit);
  ASSERT_TRUE(std::holds_alternative<UpdateError>(tooLarge));
  EXPECT_EQ(std::get<UpdateError>(tooLarge).description,
            "The update feed announced an installer of 1001 bytes, more than the 1000 bytes "
            "Tarnwick accepts.");

  // A notes link of another kind is never offered.
  UpdateRelease local = release;
  // A notes link with another scheme is dropped from the release, and the release itself is still
  // returned.
  local.releaseNotesURL = QUrl("file:///home/user/run.sh");
  const auto kept = validatedUpdateRelease(local, https, host, limit);
  ASSERT_TRUE(std::holds_alternative<UpdateRelease>(kept));
  EXPECT_FALSE(std::get<UpdateRelease>(kept).releaseNotesURL.has_value());
}

TEST(UpdateRelease, InstallerNamesStayInsideTheirFolder) {
  UpdateRelease release;
  release.build = 7;
  release.version = "1.4.2";
  release.downloadURL = QUrl("https://dl.example.org/files/Tarnwick.AppImage");
  // The name joins version and build, and takes its extension from the last segment of the
  // download path.
  EXPECT_EQ(installerFileName(release), "Tarnwick-Vannic-1.4.2-build7.AppImage");
  release.version = "../../.config/autostart/x";
  release.downloadURL = QUrl("https://dl.example.org/download");
  // Each slash in the version becomes an underscore, so the name stays a single path component; a
  // download path without an extension adds none.
  EXPECT_EQ(installerFileName(release), "Tarnwick-Vannic-.._.._.config_autostart_x-build7");
}

} // namespace
