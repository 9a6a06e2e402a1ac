#include "app/vannic_updater.h"
#include "platform/clock.h"
#include "platform/memory_preferences.h"
#include "platform/opener.h"
#include "support/update_feed_server.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace {

const QString kFeed = QStringLiteral("/feed.json");
const QString kDownload = QStringLiteral("/files/Tarnwick.AppImage");
const QByteArray kInstaller = QByteArray("installer bytes ").repeated(5000);

QString digestOf(const QByteArray &data) {
  return hexDigest(QCryptographicHash::hash(data, QCryptographicHash::Sha256));
}

class Updater : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(server_.isListening());
    ASSERT_TRUE(dir_.isValid());
  }

  VannicUpdater &make(const QString &runningBuild = "5", bool withFeed = true) {
    VannicUpdater::Configuration configuration;
    if (withFeed) configuration.feedURL = server_.url(kFeed);
    configuration.downloadHost = server_.host();
    configuration.requiredScheme = QStringLiteral("http");
    configuration.runningBuild = runningBuild;
    configuration.runningVersion = QStringLiteral("1.0");
    configuration.downloadFolder = folder();
    updater_ =
        std::make_unique<VannicUpdater>(preferences_, clock_, opener_, alerts_, configuration);
    return *updater_;
  }
  QString folder() const { return dir_.path() + QStringLiteral("/cache/tarnwick/updates"); }

  void serveFeed(qint64 build, const QString &sha, bool withNotes = false) {
    QString body = QStringLiteral(R"({"version":"2.0","build":%1,"downloadURL":"%2","sha256":"%3")")
                       .arg(build)
                       .arg(server_.url(kDownload).toString(), sha);
    if (withNotes)
      body += QStringLiteral(R"(,"releaseNotesURL":"%1")").arg(server_.url("/notes").toString());
    server_.serve(kFeed, 200, (body + "}").toUtf8());
  }

  void waitUntilIdle() {
    EXPECT_TRUE(
        QTest::qWaitFor([this] { return updater_->state() == VannicUpdater::State::idle; }, 10000));
  }
  QStringList titles() const {
    QStringList list;
    for (const UpdateAlert &alert : alerts_->alerts())
      list.append(alert.title);
    return list;
  }
  bool dateStored() const { return preferences_->contains(VannicUpdater::defaultLastCheckKey()); }

  UpdateFeedServer server_;
  QTemporaryDir dir_;
  std::shared_ptr<MemoryPreferences> preferences_ = std::make_shared<MemoryPreferences>();
  std::shared_ptr<SettableClock> clock_ = std::make_shared<SettableClock>();
  std::shared_ptr<RecordingOpener> opener_ = std::make_shared<RecordingOpener>();
  std::shared_ptr<RecordingAlertPresenter> alerts_ = std::make_shared<RecordingAlertPresenter>();
  std::unique_ptr<VannicUpdater> updater_;
};

TEST_F(Updater, ABuildThatIsNotNewerIsNotOffered) {
  // Only builds count: a higher version with a lower build stays unoffered.
  for (qint64 feedBuild : {5, 4}) {
    serveFeed(feedBuild, digestOf(kInstaller));
    VannicUpdater &updater = make("5");
    updater.checkForUpdates();
    waitUntilIdle();
    ASSERT_EQ(alerts_->alerts().size(), 1);
    const UpdateAlert alert = alerts_->alerts().first();
    EXPECT_EQ(alert.title, "Tarnwick Vannic is up to date");
    EXPECT_EQ(alert.text, "You\u2019re running version 1.0 (build 5).");
    EXPECT_EQ(alert.buttons, QStringList{"OK"});
    EXPECT_EQ(preferences_->value(updater.lastCheckKey()), QVariant(clock_->now()));
    *alerts_ = RecordingAlertPresenter();
  }
  // The automatic check says nothing when there is nothing new.
  make("5").checkForUpdates(false);
  waitUntilIdle();
  EXPECT_TRUE(alerts_->alerts().isEmpty());
}

TEST_F(Updater, ANewerBuildIsOfferedWithTwoOrThreeButtons) {
  serveFeed(6, digestOf(kInstaller));
  make("1.2").checkForUpdates(false); // a build text that is not an integer counts as 0
  ASSERT_TRUE(QTest::qWaitFor([this] { return !alerts_->alerts().isEmpty(); }, 10000));
  const UpdateAlert offer = alerts_->alerts().first();
  EXPECT_EQ(offer.title, "Tarnwick Vannic 2.0 is available");
  EXPECT_EQ(offer.text, "Build 6 is newer than build 0. Tarnwick will verify the installer\u2019s "
                        "SHA-256 checksum from the update feed before opening it.");
  EXPECT_EQ(offer.buttons, (QStringList{"Download and Verify", "Later"}));
  // The open offer keeps the updater busy; "Later" ends it with nothing fetched.
  EXPECT_EQ(updater_->state(), VannicUpdater::State::checking);
  alerts_->answer(1);
  EXPECT_EQ(updater_->state(), VannicUpdater::State::idle);
  EXPECT_EQ(server_.requests(kDownload), 0);

  serveFeed(6, digestOf(kInstaller), true);
  make("5").checkForUpdates();
  ASSERT_TRUE(QTest::qWaitFor([this] { return alerts_->alerts().size() == 2; }, 10000));
  EXPECT_EQ(alerts_->alerts().last().buttons,
            (QStringList{"Download and Verify", "Later", "Release Notes"}));
  alerts_->answer(2);
  EXPECT_EQ(opener_->opened(), QList<QUrl>{server_.url("/notes")});
  EXPECT_EQ(updater_->state(), VannicUpdater::State::idle);
  EXPECT_EQ(server_.requests(kDownload), 0);
}

TEST_F(Updater, AVerifiedDownloadReplacesAnEarlierOneAndIsOpened) {
  server_.serve(kDownload, 200, kInstaller);
  // The feed's digest in upper case matches the lower-case one computed.
  serveFeed(6, digestOf(kInstaller).toUpper());
  const QString installer = folder() + QStringLiteral("/Tarnwick-Vannic-2.0-build6.AppImage");
  QDir().mkpath(folder());
  QFile earlier(installer);
  ASSERT_TRUE(earlier.open(QIODevice::WriteOnly));
  earlier.write("earlier download");
  earlier.close();

  make("5").checkForUpdates();
  ASSERT_TRUE(QTest::qWaitFor([this] { return !alerts_->alerts().isEmpty(); }, 10000));
  alerts_->answer(0);
  EXPECT_EQ(updater_->state(), VannicUpdater::State::downloading);
  waitUntilIdle();

  EXPECT_EQ(titles(), QStringList{"Tarnwick Vannic 2.0 is available"});
  EXPECT_EQ(opener_->opened(), QList<QUrl>{QUrl::fromLocalFile(installer)});
  QFile file(installer);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  EXPECT_EQ(file.readAll(), kInstaller);
  EXPECT_EQ(QDir(folder()).entryList(QDir::Files | QDir::Hidden),
            QStringList{"Tarnwick-Vannic-2.0-build6.AppImage"});
  EXPECT_EQ(QFileInfo(folder()).permissions() & 0x0077, QFile::Permissions())
      << "only the owner may enter the download folder";
}

TEST_F(Updater, AFileThatFailsItsDigestIsNeverOpened) {
  struct Case {
    int status;
    QByteArray body;
  };
  for (const Case &c : {Case{200, "tampered bytes"}, Case{404, kInstaller}}) {
    server_.serve(kDownload, c.status, c.body);
    serveFeed(6, digestOf(kInstaller));
    make("5").checkForUpdates(false);
    ASSERT_TRUE(QTest::qWaitFor([this] { return !alerts_->alerts().isEmpty(); }, 10000));
    alerts_->answer(0);
    waitUntilIdle();
    ASSERT_EQ(alerts_->alerts().size(), 2);
    const UpdateAlert failure = alerts_->alerts().last();
    EXPECT_EQ(failure.title, "Update verification failed");
    EXPECT_TRUE(failure.text.startsWith("The installer was not opened because it could not be "
                                        "downloaded and verified.\n\n"))
        << failure.text.toStdString();
    EXPECT_TRUE(opener_->opened().isEmpty());
    EXPECT_TRUE(QDir(folder()).entryList(QDir::Files | QDir::Hidden).isEmpty())
        << "no unverified file is kept";
    *alerts_ = RecordingAlertPresenter();
  }
}

TEST_F(Updater, BadRecordsFailTheCheckBeforeAnyDownload) {
  const QString good = digestOf(kInstaller);
  const QList<QString> digests{good.left(63), good + "a", good.left(63) + "g"};
  for (const QString &sha : digests) {
    serveFeed(6, sha);
    make("5").checkForUpdates();
    waitUntilIdle();
    ASSERT_EQ(titles(), QStringList{"Couldn\u2019t check for updates"}) << sha.toStdString();
    EXPECT_TRUE(alerts_->alerts().first().text.startsWith(
        "Tarnwick Vannic could not verify the update feed. Try again later.\n\n"));
    *alerts_ = RecordingAlertPresenter();
  }
  // A server error and a missing feed address fail the same way.
  server_.serve(kFeed, 500, "oops");
  make("5").checkForUpdates();
  waitUntilIdle();
  make("5", false).checkForUpdates();
  waitUntilIdle();
  EXPECT_EQ(alerts_->alerts().size(), 2);
  EXPECT_EQ(server_.requests(kDownload), 0);
  EXPECT_FALSE(dateStored()) << "a failed check leaves the next one due";

  // Automatic checks fail silently.
  make("5").checkForUpdates(false);
  waitUntilIdle();
  EXPECT_EQ(alerts_->alerts().size(), 2);
}

TEST_F(Updater, RequestsWhileBusyAreDropped) {
  // Held: the feed and the download answer only when released.
  const QString body =
      QStringLiteral(R"({"version":"2.0","build":6,"downloadURL":"%1","sha256":"%2"})")
          .arg(server_.url(kDownload).toString(), digestOf(kInstaller));
  server_.serve(kFeed, 200, body.toUtf8(), true);
  server_.serve(kDownload, 200, kInstaller, true);

  VannicUpdater &updater = make("5");
  updater.checkForUpdates();
  ASSERT_TRUE(QTest::qWaitFor([this] { return server_.requests(kFeed) == 1; }, 10000));
  updater.checkForUpdates();
  updater.checkAutomaticallyIfDue();
  server_.release(kFeed);
  ASSERT_TRUE(QTest::qWaitFor([this] { return !alerts_->alerts().isEmpty(); }, 10000));
  updater.checkForUpdates(); // while the offer is open
  alerts_->answer(0);
  ASSERT_TRUE(QTest::qWaitFor([this] { return server_.requests(kDownload) == 1; }, 10000));
  updater.checkForUpdates(); // while downloading
  server_.release(kDownload);
  waitUntilIdle();
  EXPECT_EQ(server_.requests(kFeed), 1);
  EXPECT_EQ(alerts_->alerts().size(), 1);
  EXPECT_EQ(opener_->opened().size(), 1);
}

TEST_F(Updater, TheAutomaticCheckRunsOncePerDayOfTheLastSuccess) {
  serveFeed(5, digestOf(kInstaller));
  const double now = clock_->now();
  struct Case {
    const char *name;
    QVariant stored;
    bool checks;
  };
  const QList<Case> cases{
      {"never checked", QVariant(), true},
      {"a day ago", QVariant(now - 86400.0), true},
      {"just under a day ago", QVariant(now - 86399.0), false},
      {"in the future", QVariant(now + 3600.0), false},
      {"not a date", QVariant(QStringLiteral("yesterday")), true},
  };
  for (const Case &c : cases) {
    preferences_->setValue(VannicUpdater::defaultLastCheckKey(), c.stored);
    VannicUpdater &updater = make("5");
    updater.checkAutomaticallyIfDue();
    EXPECT_EQ(updater.state() == VannicUpdater::State::checking, c.checks) << c.name;
    waitUntilIdle();
  }
  // A future date keeps suppressing until a day after it.
  preferences_->setValue(VannicUpdater::defaultLastCheckKey(), now + 3600.0);
  clock_->advance(3600.0 + 86400.0);
  make("5").checkAutomaticallyIfDue();
  EXPECT_EQ(updater_->state(), VannicUpdater::State::checking);
  waitUntilIdle();
  EXPECT_TRUE(alerts_->alerts().isEmpty());

  qputenv("XCTestConfigurationFilePath", "");
  preferences_->remove(VannicUpdater::defaultLastCheckKey());
  make("5").checkAutomaticallyIfDue();
  EXPECT_EQ(updater_->state(), VannicUpdater::State::idle);
  qunsetenv("XCTestConfigurationFilePath");
}

TEST_F(Updater, TheCheckSaysWhatThisBuildDoes) {
  EXPECT_EQ(make("5", false).checkDescription(),
            "This build of Tarnwick Vannic has no update feed address, so every check for "
            "updates fails and says so.");
  EXPECT_EQ(make("5").checkDescription(),
            "Tarnwick Vannic checks its update feed once a day and opens a new installer only "
            "after its SHA-256 checksum matches the feed\u2019s.");
}

} // namespace
