/*
 * Checks that DesktopOpener asks a file manager on the D-Bus session bus to show a path, using a
 * fake file manager hosted in the same process. FileManagerHost opens its own named connection,
 * exports FakeFileManager at objectPath and claims a service name, and each ShowItems call lands
 * in shown. Tests call reveal, spin the event loop until shown grows, then compare the URI list
 * that arrived.
 */
#include "platform/opener.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QObject>
#include <QTest>
#include <gtest/gtest.h>

namespace {

const QString objectPath = QStringLiteral("/org/freedesktop/FileManager1");

// Skips rather than fails when no session bus is reachable, since every test here needs one to
// carry the call.
#define SKIP_WITHOUT_SESSION_BUS()                                                                 \
  if (!QDBusConnection::sessionBus().isConnected())                                                \
  GTEST_SKIP() << "No D-Bus session bus: run through ./scripts/test.sh, which provides a "         \
                  "private one with dbus-run-session."

// Stands in for the desktop's file manager.
class FakeFileManager : public QObject {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.freedesktop.FileManager1")
public:
  QList<QStringList> shown;

public slots:
  // Records each URI list in arrival order; the other two slots accept their calls and ignore
  // them.
  void ShowItems(const QStringList &uris, const QString &) { shown.append(uris); }
  void ShowFolders(const QStringList &, const QString &) {}
  void ShowItemProperties(const QStringList &, const QString &) {}
};

class FileManagerHost {
public:
  // Members initialize in declaration order, so manager and connectionName_ exist before bus_ is
  // opened under that name. A distinct name matters because connectToBus returns the already-open
  // connection when the name is in use.
  explicit FileManagerHost(const QString &serviceName)
      : connectionName_(serviceName + QStringLiteral(".host")),
        bus_(QDBusConnection::connectToBus(QDBusConnection::SessionBus, connectionName_)),
        serviceName_(serviceName) {
    // The && short-circuits, so the name is not claimed when exporting the object fails.
    registered_ = bus_.registerObject(objectPath, &manager, QDBusConnection::ExportAllSlots) &&
                  bus_.registerService(serviceName_);
  }
  // Undoes the constructor in reverse: releases the name, removes the object, then closes the
  // named connection.
  ~FileManagerHost() {
    bus_.unregisterService(serviceName_);
    bus_.unregisterObject(objectPath);
    QDBusConnection::disconnectFromBus(connectionName_);
  }
  bool registered() const { return registered_; }

  FakeFileManager manager;

private:
  QString connectionName_;
  QDBusConnection bus_;
  QString serviceName_;
  bool registered_ = false;
};

} // namespace

TEST(DesktopOpenerTest, RevealHandsTheFileManagerAnEncodedFileUri) {
  SKIP_WITHOUT_SESSION_BUS();
  FileManagerHost host{QString(DesktopOpener::fileManagerService)};
  ASSERT_TRUE(host.registered());
  DesktopOpener opener;

  const struct {
    QString path;
    QString uri;
  } cases[] = {
      {"/tmp/Tarnwick-Diagnostics-2024-05-01-101500.txt",
       "file:///tmp/Tarnwick-Diagnostics-2024-05-01-101500.txt"},
      {"/tmp/odd name #2?.txt", "file:///tmp/odd%20name%20%232%3F.txt"},
      {"/tmp/R\u00e9sum\u00e9.txt", "file:///tmp/R%C3%A9sum%C3%A9.txt"},
      {"/", "file:///"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.path.toStdString());
    const qsizetype before = host.manager.shown.size();
    ASSERT_TRUE(opener.reveal(c.path));
    // reveal only sends the call, so this spins the event loop for up to 20 seconds until one more
    // call than before has arrived.
    ASSERT_TRUE(QTest::qWaitFor([&] { return host.manager.shown.size() > before; }, 20000));
    EXPECT_EQ(host.manager.shown.last(), QStringList{c.uri});
  }
}

TEST(DesktopOpenerTest, RevealRefusesWithoutAFileManagerOrAPath) {
  SKIP_WITHOUT_SESSION_BUS();
  // The process id keeps this name from clashing with another run on the same bus.
  const QString name =
      QStringLiteral("org.tarnwick.test.p%1.files").arg(QCoreApplication::applicationPid());
  {
    // Nobody owns the name yet, so reveal must fail; the scope ends this opener before the host
    // appears.
    DesktopOpener opener{name};
    EXPECT_FALSE(opener.reveal("/tmp/report.txt"));
  }
  FileManagerHost host{name};
  ASSERT_TRUE(host.registered());
  DesktopOpener opener{name};
  EXPECT_FALSE(opener.reveal(QString()));
  EXPECT_TRUE(opener.reveal("/tmp/report.txt"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return !host.manager.shown.isEmpty(); }, 20000));
  // Exactly one call arrived, which shows the empty path was refused without sending anything.
  EXPECT_EQ(host.manager.shown, QList<QStringList>{{"file:///tmp/report.txt"}});
}

#include "opener_test.moc"
