#pragma once

// The update checker, one per process. The menu's "Check for Updates…" asks
// for a check on behalf of the user; every showing of a dashboard window asks
// for the automatic one, which limits itself to one a day. It fetches one
// release record, offers a newer build, and opens a downloaded installer only
// after its SHA-256 digest matched the one the feed announced. It reads and
// writes nothing of the store; it keeps one date in the preferences.

#include "app/update_alert_presenter.h"
#include "app/update_release.h"
#include "app/update_transfer.h"
#include "ui/kit/update_check.h"

#include <QNetworkRequest>
#include <QObject>
#include <QString>
#include <QUrl>
#include <cstdint>
#include <functional>
#include <memory>
#include <variant>

class Clock;
class Opener;
class Preferences;
struct MonitorServices;

class VannicUpdater : public QObject, public UpdateCheck {
  Q_OBJECT
public:
  // What a build of the program is told about its updates.
  struct Configuration {
    // The feed; only an address with `requiredScheme` is ever fetched.
    QUrl feedURL;
    // The one host installers may come from.
    QString downloadHost;
    // "https"; tests serve plain HTTP on the loopback address.
    QString requiredScheme = QStringLiteral("https");
    // The running build as text (parsed strictly) and its display version.
    QString runningBuild;
    QString runningVersion;
    // A per-user private folder that receives verified installers; empty
    // when its path is not valid text, and then nothing is downloaded.
    QString downloadFolder;
    // Bounds of the two transfers, so a broken or hostile server can fill
    // neither memory nor the disk, nor keep the updater busy for ever. An
    // installer is capped at the size the feed announced, else at
    // `downloadSizeLimit`; a download that passes a rate window with fewer
    // than `minimumBytesPerWindow` new bytes has stalled.
    qint64 feedSizeLimit = qint64(1) << 20;
    int feedDeadlineMilliseconds = 15000;
    qint64 downloadSizeLimit = qint64(1) << 30;
    int downloadDeadlineMilliseconds = 60 * 60 * 1000;
    int rateWindowMilliseconds = 30000;
    qint64 minimumBytesPerWindow = 32 * 1024;
  };
  // This build's configuration, with downloads under the user's cache folder
  // below `home`.
  static Configuration buildConfiguration(const QString &home);

  enum class State { idle, checking, downloading };
  Q_ENUM(State)

  static QString defaultLastCheckKey() { return QStringLiteral("vannicUpdaterLastCheck"); }
  static constexpr double checkInterval = 86400.0;

  VannicUpdater(std::shared_ptr<Preferences> defaults, std::shared_ptr<Clock> clock,
                std::shared_ptr<Opener> opener, std::shared_ptr<UpdateAlertPresenter> alerts,
                Configuration configuration, QString lastCheckKey = defaultLastCheckKey(),
                QObject *parent = nullptr);
  ~VannicUpdater() override;

  // The application's updater: over its own preferences, clock and opener,
  // telling what it found in message boxes.
  static std::unique_ptr<VannicUpdater> forApplication(const MonitorServices &services);

  void checkAutomaticallyIfDue();
  void checkForUpdates() override { checkForUpdates(true); }
  // Starts no second check while a check or a download runs, or while an
  // offer is open; a user's request then makes the running check report.
  void checkForUpdates(bool userInitiated);

  State state() const { return state_; }
  std::int64_t currentBuild() const { return parseBuild(configuration_.runningBuild); }
  QString currentVersion() const;
  const QString &lastCheckKey() const { return lastCheckKey_; }
  QString checkDescription() const override;

signals:
  void stateChanged(VannicUpdater::State state);

private:
  using FetchResult = std::variant<UpdateRelease, UpdateError>;
  void fetchRelease(std::function<void(const FetchResult &)> done);
  void handleRelease(const UpdateRelease &release);
  void handleCheckFailure(const UpdateError &error);
  void offerUpdate(const UpdateRelease &release);
  void downloadAndVerify(const UpdateRelease &release);
  void failDownload(const UpdateError &error);
  void setState(State state);
  QNetworkRequest requestFor(const QUrl &url) const;

  std::shared_ptr<Preferences> defaults_;
  std::shared_ptr<Clock> clock_;
  std::shared_ptr<Opener> opener_;
  std::shared_ptr<UpdateAlertPresenter> alerts_;
  Configuration configuration_;
  QString lastCheckKey_;
  UpdateTransfers transfers_;
  State state_ = State::idle;
  bool userInitiated_ = false;
};
