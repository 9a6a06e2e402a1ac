/*
 * Runs one update check at a time and, on the user's choice, one download, moving `state_` from
 * idle to checking, through any open offer, into downloading and back to idle. The feed and the
 * installer both come through `transfers_` under the limits in `configuration_`. The feed's body
 * is gathered in memory, then decoded and validated on this thread. The installer is written to a
 * temporary file and hashed piece by piece on the transfers' thread, then size- and digest-checked
 * here before it is renamed into place and opened. `userInitiated_` decides whether an up-to-date
 * or failed check is reported.
 */
#include "app/vannic_updater.h"

#include "app/update_transfer.h"
#include "monitor/monitor_services.h"
#include "platform/trash.h"
#include "platform/xdg_paths.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QNetworkRequest>
#include <QPointer>
#include <QTemporaryFile>
#include <QTimer>
#include <cerrno>
#include <cstdio>
#include <unistd.h>

// The feed address, the download host and the build number are set by
// whoever builds and publishes the program; without a feed every check ends
// as a failed one.
#ifndef TARNWICK_UPDATE_FEED_URL
#define TARNWICK_UPDATE_FEED_URL ""
#endif
#ifndef TARNWICK_UPDATE_DOWNLOAD_HOST
#define TARNWICK_UPDATE_DOWNLOAD_HOST ""
#endif
#ifndef TARNWICK_BUILD_NUMBER
#define TARNWICK_BUILD_NUMBER ""
#endif
#ifndef TARNWICK_VERSION
#define TARNWICK_VERSION ""
#endif

namespace {

// Without an acceptable feed address no check can succeed, now or later.
bool hasFeedAddress(const VannicUpdater::Configuration &configuration) {
  // Used by the fetch, by the description and by the failure alert, so all three agree on whether
  // this build can check at all.
  return isAcceptableURL(configuration.feedURL, configuration.requiredScheme);
}

// Created owner-only, and made so again if it was loosened.
bool makePrivateFolder(const QString &folder) {
  // mkpath also succeeds when the folder already exists, and it may create missing parents; only
  // the last folder gets the owner-only permissions.
  if (!QDir().mkpath(folder)) return false;
  return QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

// Straight to the descriptor, so a failed write is seen at once with the
// system's reason, never later from a buffer with none.
bool writeAll(int descriptor, QByteArrayView bytes) {
  // A piece of 10000 bytes that the system takes as 4096 and then 5904 needs two turns of the
  // loop, each advancing `data` and shrinking `left`.
  const char *data = bytes.constData();
  qint64 left = bytes.size();
  while (left > 0) {
    const ssize_t written = ::write(descriptor, data, static_cast<size_t>(left));
    // An interrupted write has written nothing, so it is simply retried.
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) {
      // A write of zero bytes sets no errno, so one is given here for the caller's message.
      if (written == 0) errno = EIO;
      return false;
    }
    data += written;
    left -= written;
  }
  return true;
}

} // namespace

VannicUpdater::Configuration VannicUpdater::buildConfiguration(const QString &home) {
  // Limits, deadlines and the required scheme keep the defaults declared with the struct.
  Configuration configuration;
  configuration.feedURL = QUrl(QStringLiteral(TARNWICK_UPDATE_FEED_URL), QUrl::StrictMode);
  configuration.downloadHost = QStringLiteral(TARNWICK_UPDATE_DOWNLOAD_HOST);
  configuration.runningBuild = QStringLiteral(TARNWICK_BUILD_NUMBER);
  configuration.runningVersion = QStringLiteral(TARNWICK_VERSION);
  const QString caches = xdgCacheHome(home);
  // An empty cache path leaves the download folder empty, which makes downloadAndVerify fail with
  // a reason instead of writing anywhere.
  if (!caches.isEmpty())
    configuration.downloadFolder = caches + QStringLiteral("/tarnwick/updates");
  return configuration;
}

VannicUpdater::VannicUpdater(std::shared_ptr<Preferences> defaults, std::shared_ptr<Clock> clock,
                             std::shared_ptr<Opener> opener,
                             std::shared_ptr<UpdateAlertPresenter> alerts,
                             Configuration configuration, QString lastCheckKey, QObject *parent)
    : QObject(parent), defaults_(std::move(defaults)), clock_(std::move(clock)),
      opener_(std::move(opener)), alerts_(std::move(alerts)),
      configuration_(std::move(configuration)), lastCheckKey_(std::move(lastCheckKey)) {}

VannicUpdater::~VannicUpdater() = default;

std::unique_ptr<VannicUpdater> VannicUpdater::forApplication(const MonitorServices &services) {
  return std::make_unique<VannicUpdater>(services.preferences, services.clock, services.opener,
                                         std::make_shared<MessageBoxAlertPresenter>(),
                                         buildConfiguration(services.homePath));
}

QString VannicUpdater::currentVersion() const {
  return configuration_.runningVersion.isEmpty() ? QStringLiteral("Unknown")
                                                 : configuration_.runningVersion;
}

void VannicUpdater::setState(State state) {
  // Repeated calls with the same state emit nothing, so listeners see only real changes.
  if (state_ == state) return;
  state_ = state;
  emit stateChanged(state);
}

void VannicUpdater::checkAutomaticallyIfDue() {
  // With this variable set, no automatic check runs at all, whatever the stored date says.
  if (qEnvironmentVariableIsSet("XCTestConfigurationFilePath")) return;
  const QVariant stored = defaults_->value(lastCheckKey_);
  // Absent or not a date: long ago.
  const bool isDate = stored.typeId() == QMetaType::Double;
  // The stored value is the seconds from `clock_->now()` at the last good check: stored 1000 and
  // now 50000 gives 49000, under 86400, so nothing runs. A stored date later than now also gives
  // less than a day and skips.
  if (isDate && clock_->now() - stored.toDouble() < checkInterval) return;
  checkForUpdates(false);
}

void VannicUpdater::checkForUpdates(bool userInitiated) {
  if (state_ != State::idle) {
    // No second check starts. A user's request still gets an answer: the
    // running check now reports its outcome as the user's, and a download
    // or an open offer speaks for itself.
    if (userInitiated) userInitiated_ = true;
    return;
  }
  // Reset on every new check, so an earlier user's request cannot make a later automatic check
  // report.
  userInitiated_ = userInitiated;
  setState(State::checking);
  // Capturing `this` relies on `transfers_` belonging to this object: its destructor ends running
  // transfers without calling their `done`.
  fetchRelease([this](const FetchResult &result) {
    if (const auto *release = std::get_if<UpdateRelease>(&result))
      handleRelease(*release);
    else
      handleCheckFailure(std::get<UpdateError>(result));
  });
}

QString VannicUpdater::checkDescription() const {
  // Only a check the user starts reports its failure.
  if (!hasFeedAddress(configuration_))
    return QStringLiteral("This build of Tarnwick Vannic has no update feed address, so every "
                          "check for updates fails: a check you start says so, the automatic one "
                          "stays silent.");
  return QStringLiteral("Tarnwick Vannic checks its update feed once a day and opens a new "
                        "installer only after its SHA-256 checksum matches the feed\u2019s.");
}

QNetworkRequest VannicUpdater::requestFor(const QUrl &url) const {
  QNetworkRequest request(url);
  // The feed is fetched from the server every time and neither answer is saved to a cache, so each
  // check sees the current record and installer bytes never land in one.
  request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
  request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
  return request;
}

void VannicUpdater::fetchRelease(std::function<void(const FetchResult &)> done) {
  if (!hasFeedAddress(configuration_)) {
    const UpdateError error{
        QStringLiteral("The update feed address is missing or is not an %1 address.")
            .arg(configuration_.requiredScheme)};
    // Answered on the next turn, like every other outcome.
    QTimer::singleShot(0, this, [done, error] { done(error); });
    return;
  }
  UpdateTransferLimits limits;
  limits.subject = QStringLiteral("The update feed");
  limits.sizeLimit = configuration_.feedSizeLimit;
  limits.tooLarge = QStringLiteral("The update feed is larger than %1.")
                        .arg(byteCountText(configuration_.feedSizeLimit));
  limits.deadlineMilliseconds = configuration_.feedDeadlineMilliseconds;
  // Shared by the sink, which fills it on the transfers' thread, and by `done`, which reads it
  // here only after the transfer ended; the size limit bounds it at `feedSizeLimit`.
  auto body = std::make_shared<QByteArray>();
  transfers_.start(
      requestFor(configuration_.feedURL), limits,
      [body](QByteArrayView piece) -> std::optional<UpdateError> {
        body->append(piece);
        return std::nullopt;
      },
      [this, body, done](const std::optional<UpdateError> &problem) {
        if (problem) {
          done(*problem);
          return;
        }
        // Validation runs only on a record that decoded, with the required scheme, the one
        // download host and the download cap; either step's error goes to `done` unchanged.
        FetchResult decoded = decodeUpdateRelease(*body);
        if (const auto *release = std::get_if<UpdateRelease>(&decoded))
          decoded =
              validatedUpdateRelease(*release, configuration_.requiredScheme,
                                     configuration_.downloadHost, configuration_.downloadSizeLimit);
        done(decoded);
      });
}

void VannicUpdater::handleRelease(const UpdateRelease &release) {
  // Only a successful fetch records the date; a failed one leaves it, so the next automatic
  // request tries again.
  defaults_->setValue(lastCheckKey_, clock_->now());
  // An equal or older build in the feed counts as up to date.
  if (currentBuild() < release.build) {
    offerUpdate(release);
    return;
  }
  // An automatic check that finds nothing new stays silent.
  if (userInitiated_) {
    alerts_->present(UpdateAlert{QStringLiteral("Tarnwick Vannic is up to date"),
                                 QStringLiteral("You\u2019re running version %1 (build %2).")
                                     .arg(currentVersion(), QString::number(currentBuild())),
                                 {QStringLiteral("OK")}},
                     nullptr);
  }
  setState(State::idle);
}

void VannicUpdater::handleCheckFailure(const UpdateError &error) {
  if (userInitiated_) {
    // A later try can only help a build that has a feed to try.
    const QString next = hasFeedAddress(configuration_)
                             ? QStringLiteral("Try again later.")
                             : QStringLiteral("Trying again will not help in this build.");
    alerts_->present(
        UpdateAlert{QStringLiteral("Couldn\u2019t check for updates"),
                    QStringLiteral("Tarnwick Vannic could not verify the update feed. ") + next +
                        QStringLiteral("\n\n") + error.description,
                    {QStringLiteral("OK")}},
        nullptr);
  }
  setState(State::idle);
}

void VannicUpdater::offerUpdate(const UpdateRelease &release) {
  // Button order matters to the answer below: 0 downloads, 1 is "Later", 2 exists only when the
  // release has notes.
  UpdateAlert offer{
      QStringLiteral("Tarnwick Vannic %1 is available").arg(release.version),
      QStringLiteral("Build %1 is newer than build %2. Tarnwick will verify the installer\u2019s "
                     "SHA-256 checksum from the update feed before opening it.")
          .arg(QString::number(release.build), QString::number(currentBuild())),
      {QStringLiteral("Download and Verify"), QStringLiteral("Later")}};
  if (release.releaseNotesURL) offer.buttons.append(QStringLiteral("Release Notes"));
  // The check stays busy while the offer is open.
  QPointer<VannicUpdater> self(this);
  alerts_->present(offer, [self, release](int chosen) {
    if (!self) return;
    if (chosen == 0) {
      self->downloadAndVerify(release);
      return;
    }
    // Any answer but 0, including closing the alert, ends the offer and returns to idle.
    if (chosen == 2 && release.releaseNotesURL) self->opener_->open(*release.releaseNotesURL);
    self->setState(State::idle);
  });
}

void VannicUpdater::failDownload(const UpdateError &error) {
  // Reported whatever `userInitiated_` holds, since a download starts only from the user's choice
  // in an offer.
  alerts_->present(UpdateAlert{QStringLiteral("Update verification failed"),
                               QStringLiteral("The installer was not opened because it could not "
                                              "be downloaded and verified.\n\n") +
                                   error.description,
                               {QStringLiteral("OK")}},
                   nullptr);
  setState(State::idle);
}

void VannicUpdater::downloadAndVerify(const UpdateRelease &release) {
  // Set first, so each failure path below, which returns to idle, emits both changes.
  setState(State::downloading);
  const QString folder = configuration_.downloadFolder;
  if (folder.isEmpty()) {
    failDownload(UpdateError{QStringLiteral("The folder for downloaded installers cannot be "
                                            "named, because ") +
                             unnamedFolderReason("XDG_CACHE_HOME") + u'.'});
    return;
  }
  if (!makePrivateFolder(folder)) {
    failDownload(UpdateError{QStringLiteral("Could not prepare the folder %1.").arg(folder)});
    return;
  }
  // An unpredictable name in a folder only this user can enter; removed
  // again unless it is verified and moved into place.
  auto file = std::make_shared<QTemporaryFile>(folder + QStringLiteral("/download-XXXXXX.part"));
  if (!file->open()) {
    failDownload(UpdateError{file->errorString()});
    return;
  }
  // Written on the transfers' thread until the download ends, then read
  // here. The digest grows with each piece written, so nothing is read back.
  struct Written {
    int descriptor = -1;
    QCryptographicHash hash{QCryptographicHash::Sha256};
    qint64 bytes = 0;
  };
  auto written = std::make_shared<Written>();
  // The sink writes through this descriptor; `finish` holds `file`, keeping it open for the whole
  // transfer.
  written->descriptor = file->handle();
  UpdateTransferLimits limits;
  limits.subject = QStringLiteral("The download");
  // An announced size is the exact cap: a feed saying 5000000 stops the transfer at its 5000001st
  // byte, with the announced size in the message.
  limits.sizeLimit = release.size.value_or(configuration_.downloadSizeLimit);
  limits.tooLarge =
      release.size
          ? QStringLiteral("The download is larger than the %1 bytes the update feed announced.")
                .arg(*release.size)
          : QStringLiteral("The download is larger than %1.")
                .arg(byteCountText(configuration_.downloadSizeLimit));
  limits.deadlineMilliseconds = configuration_.downloadDeadlineMilliseconds;
  limits.rateWindowMilliseconds = configuration_.rateWindowMilliseconds;
  limits.minimumBytesPerWindow = configuration_.minimumBytesPerWindow;
  auto sink = [written, folder](QByteArrayView piece) -> std::optional<UpdateError> {
    if (!writeAll(written->descriptor, piece)) {
      // Taken at once, before building the message can change errno.
      const int code = errno;
      return UpdateError{QStringLiteral("Could not write the installer in %1: %2")
                             .arg(folder, qt_error_string(code))};
    }
    // Hashed only after the write succeeded, so the digest covers exactly the bytes on disk.
    written->hash.addData(piece);
    written->bytes += piece.size();
    return std::nullopt;
  };
  auto finish = [this, file, written, release](const std::optional<UpdateError> &problem) {
    if (problem) {
      failDownload(*problem);
      return;
    }
    // The cap already stops a longer body; this catches a shorter one, such as 3000000 of 5000000
    // bytes.
    if (release.size && written->bytes != *release.size) {
      failDownload(UpdateError{
          QStringLiteral("The download ended after %1 of the %2 bytes the update feed announced.")
              .arg(written->bytes)
              .arg(*release.size)});
      return;
    }
    // Compared without case, so a digest written in capital hex letters still matches.
    if (hexDigest(written->hash.result()).compare(release.sha256, Qt::CaseInsensitive) != 0) {
      failDownload(UpdateError{QStringLiteral("The downloaded file\u2019s SHA-256 digest does not "
                                              "match the one the update feed announced.")});
      return;
    }
    // Closed before the rename so all its data is written out under the old name.
    file->close();
    const QString destination = configuration_.downloadFolder + u'/' + installerFileName(release);
    // An earlier installer of the same name goes to the Trash; should that
    // fail, the rename below still replaces it in one step.
    if (QFileInfo::exists(destination)) FreedesktopTrash().moveToTrash(destination);
    // Both names lie in the same folder, so the rename puts the verified file in place in one
    // step.
    if (::rename(QFile::encodeName(file->fileName()).constData(),
                 QFile::encodeName(destination).constData()) != 0) {
      const int code = errno;
      failDownload(UpdateError{QStringLiteral("Could not move the installer to %1: %2")
                                   .arg(destination, qt_error_string(code))});
      return;
    }
    // The file now lives at `destination`; with auto-removal off, releasing the temporary-file
    // object deletes nothing.
    file->setAutoRemove(false);
    // The installer stays at `destination` even when nothing can open it; the alert names the
    // path, and the state returns to idle either way.
    if (!opener_->open(QUrl::fromLocalFile(destination))) {
      alerts_->present(UpdateAlert{QStringLiteral("Update downloaded"),
                                   QStringLiteral("The verified installer is at %1, but no "
                                                  "program could open it.")
                                       .arg(destination),
                                   {QStringLiteral("OK")}},
                       nullptr);
    }
    setState(State::idle);
  };
  // `finish` runs here, on this thread, once the transfer ends.
  transfers_.start(requestFor(release.downloadURL), limits, sink, finish);
}
