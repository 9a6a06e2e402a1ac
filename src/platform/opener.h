#pragma once

#include <QDBusConnection>
#include <QLatin1String>
#include <QObject>
#include <QString>
#include <QUrl>

// Hands URLs and files to the desktop. Each call says whether the request was
// handed over to something that will act on it, never that it was acted upon.
class Opener {
public:
  virtual ~Opener() = default;
  // Opens a URL (a file URL opens the file) in the user's preferred program.
  virtual bool open(const QUrl &url) = 0;
  // Shows the file selected in the file manager's window of its folder.
  virtual bool reveal(const QString &filePath) = 0;
};

// QDesktopServices for opening; the freedesktop FileManager1 service for
// revealing, so no child process is started. Without a file manager on the
// session bus, reveal returns false rather than opening something else.
class DesktopOpener final : public QObject, public Opener {
  Q_OBJECT
public:
  static constexpr QLatin1String fileManagerService{"org.freedesktop.FileManager1"};

  // `service` is the bus name of the file manager; tests give a private one.
  explicit DesktopOpener(QString service = QString(fileManagerService), QObject *parent = nullptr);

  bool open(const QUrl &url) override;
  bool reveal(const QString &filePath) override;

private:
  bool fileManagerAvailable() const;

  QDBusConnection bus_;
  QString service_;
};
