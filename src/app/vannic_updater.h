#pragma once

// The update checker, one per process. The menu's "Check for Updates…" asks
// for a check on behalf of the user; every showing of a dashboard window asks
// for the automatic one, which limits itself to one a day. It fetches one
// release record, offers a newer build, and opens a downloaded installer only
// after its SHA-256 digest matched the one the feed announced. It reads and
// writes nothing of the store; it keeps one date in the preferences.

#include "app/update_alert_presenter.h"
#include "app/update_release.h"

#include <QNetworkAccessManager>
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

class VannicUpdater : public QObject {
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
    // A per-user private folder that receives verified installers.
    QString downloadFolder;
  };
  // This build's configuration, with downloads under the user's cache folder
  // below `home`.
  static Configuration buildConfiguration(const QString &home);

  enum class State { idle, checking, downloading };
  Q_ENUM(State)

  static QString defaultLastCheckKey() { return QStringLiteral("vannicUpdaterLastCheck"); }
  static constexpr double checkInterval = 86400.0;
  static constexpr int feedTimeoutMilliseconds = 15000;
  static constexpr int downloadTimeoutMilliseconds = 60000;
  static constexpr qint64 feedSizeLimit = 1 << 20;

  VannicUpdater(std::shared_ptr<Preferences> defaults, std::shared_ptr<Clock> clock,
                std::shared_ptr<Opener> opener, std::shared_ptr<UpdateAlertPresenter> alerts,
                Configuration configuration, QString lastCheckKey = defaultLastCheckKey(),
                QObject *parent = nullptr);
  ~VannicUpdater() override;

  // The process's updater: the one the application shell installed, or, when
  // none was, one that keeps its date in memory.
  static VannicUpdater &shared();
  // Makes an updater over the application's own preferences, clock and
  // opener the shared one; it lives as long as `owner`.
  static void installShared(const MonitorServices &services, QObject *owner);

  void checkAutomaticallyIfDue();
  void checkForUpdates() { checkForUpdates(true); }
  // Dropped while a check or a download runs, or while an offer is open.
  void checkForUpdates(bool userInitiated);

  State state() const { return state_; }
  std::int64_t currentBuild() const { return parseBuild(configuration_.runningBuild); }
  QString currentVersion() const;
  const QString &lastCheckKey() const { return lastCheckKey_; }
  // What a check does in this build, for the button that starts one.
  QString checkDescription() const;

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
  QNetworkRequest requestFor(const QUrl &url, int timeoutMilliseconds) const;

  std::shared_ptr<Preferences> defaults_;
  std::shared_ptr<Clock> clock_;
  std::shared_ptr<Opener> opener_;
  std::shared_ptr<UpdateAlertPresenter> alerts_;
  Configuration configuration_;
  QString lastCheckKey_;
  QNetworkAccessManager network_;
  State state_ = State::idle;
  bool userInitiated_ = false;
};
