#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>
#include <cstdint>
#include <optional>
#include <variant>

// The update feed's release record and the rules it must pass before
// anything is downloaded.
struct UpdateRelease {
  QString version;
  std::int64_t build = 0;
  QUrl downloadURL;
  QString sha256;
  std::optional<QUrl> releaseNotesURL;
  // The installer's size in bytes, when the feed gives it.
  std::optional<qint64> size;
};

// Why a feed or a download was not accepted: one sentence for the alerts.
struct UpdateError {
  QString description;
};

// A build text as a decimal integer: an optional sign, then digits only.
// Anything else (blanks, a fraction, an empty text, a value beyond 64 bits)
// counts as 0.
std::int64_t parseBuild(const QString &text);

// The 32 bytes of a SHA-256 digest as 64 lower-case hexadecimal digits.
QString hexDigest(const QByteArray &digest);

// Exactly 64 hexadecimal digits, either case, and nothing else.
bool isSHA256Text(const QString &text);

// Whether `url` may be fetched: valid, absolute, with exactly `scheme` and a
// host. Only "https" is used outside tests.
bool isAcceptableURL(const QUrl &url, const QString &scheme);

// The record from the feed body: a JSON object with "version" (string),
// "build" (integer), "downloadURL" and "sha256" (strings), an optional
// "releaseNotesURL" (string) and an optional "size" (the installer's bytes,
// a positive integer); other keys are ignored.
std::variant<UpdateRelease, UpdateError> decodeUpdateRelease(const QByteArray &body);

// The checks after decoding: the download comes over `scheme` from exactly
// `downloadHost`, the digest is well formed, and an announced size is at
// most `sizeLimit`. A release-notes address that is not a `scheme` address
// is dropped, so no other kind of link is ever handed to the desktop.
std::variant<UpdateRelease, UpdateError> validatedUpdateRelease(UpdateRelease release,
                                                                const QString &scheme,
                                                                const QString &downloadHost,
                                                                qint64 sizeLimit);

// "Tarnwick-Vannic-<version>-build<build>" and the download's own extension.
// Only letters, digits, ".", "_", "+" and "-" of the feed's texts reach the
// name, so it can never leave its folder.
QString installerFileName(const UpdateRelease &release);
