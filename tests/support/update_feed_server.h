#pragma once

// A tiny HTTP/1.1 server on 127.0.0.1 for the update checker's tests. Each
// path answers with a fixed status and body, every request is counted, and a
// path can be held back until the test releases it. A path can also stream
// without end, as fast as the client takes it or a piece at a time. The
// server runs on its own thread, so its sending never shows up as a stall of
// the test's own event loop.

#include <QByteArray>
#include <QHash>
#include <QHostAddress>
#include <QList>
#include <QMutex>
#include <QMutexLocker>
#include <QPointer>
#include <QString>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>
#include <QUrl>
#include <optional>

class UpdateFeedServer {
public:
  enum class Pace {
    // The body once, with its Content-Length.
    whole,
    // The body again and again, as fast as the client reads, never ending.
    endless,
    // The body again and again, once every `intervalMilliseconds`.
    trickle,
  };
  struct Route {
    int status = 200;
    QByteArray body;
    bool held = false;
    Pace pace = Pace::whole;
    int intervalMilliseconds = 0;
    // What a stream claims as its Content-Length; none means "until closed".
    std::optional<qint64> announcedLength;
  };

  UpdateFeedServer() {
    thread_.start();
    server_ = new QTcpServer;
    server_->moveToThread(&thread_);
    onServerThread([this] {
      QObject::connect(server_, &QTcpServer::newConnection, server_, [this] { accept(); });
      server_->listen(QHostAddress::LocalHost, 0);
      port_ = server_->serverPort();
    });
  }
  ~UpdateFeedServer() {
    // The sockets are the server's children and go with it.
    onServerThread([this] { delete server_; });
    thread_.quit();
    thread_.wait();
  }
  UpdateFeedServer(const UpdateFeedServer &) = delete;
  UpdateFeedServer &operator=(const UpdateFeedServer &) = delete;

  bool isListening() const { return port_ != 0; }
  QString host() const { return QStringLiteral("127.0.0.1"); }
  QUrl url(const QString &path) const {
    return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(port_).arg(path));
  }
  void serve(const QString &path, int status, const QByteArray &body, bool held = false) {
    Route route;
    route.status = status;
    route.body = body;
    route.held = held;
    serve(path, route);
  }
  void serve(const QString &path, const Route &route) {
    QMutexLocker lock(&mutex_);
    routes_.insert(path, route);
  }
  int requests(const QString &path) const {
    QMutexLocker lock(&mutex_);
    return counts_.value(path);
  }
  // Answers every request that was held back on `path`.
  void release(const QString &path) {
    onServerThread([this, path] {
      QList<QPointer<QTcpSocket>> waiting;
      {
        QMutexLocker lock(&mutex_);
        routes_[path].held = false;
        waiting = waiting_.take(path);
      }
      for (const QPointer<QTcpSocket> &socket : waiting)
        if (socket) answer(socket, path);
    });
  }

private:
  template <typename Work> void onServerThread(Work work) {
    QMetaObject::invokeMethod(server_, work, Qt::BlockingQueuedConnection);
  }

  void accept() {
    while (QTcpSocket *socket = server_->nextPendingConnection()) {
      auto buffer = std::make_shared<QByteArray>();
      QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, buffer] {
        buffer->append(socket->readAll());
        if (!buffer->contains("\r\n\r\n")) return;
        const QList<QByteArray> requestLine = buffer->left(buffer->indexOf("\r\n")).split(' ');
        const QString path =
            requestLine.size() > 1 ? QString::fromLatin1(requestLine[1]) : QString();
        buffer->clear();
        bool held = false;
        {
          QMutexLocker lock(&mutex_);
          ++counts_[path];
          held = routes_.value(path).held;
          if (held) waiting_[path].append(socket);
        }
        if (!held) answer(socket, path);
      });
      QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    }
  }

  void answer(QTcpSocket *socket, const QString &path) {
    Route route;
    {
      QMutexLocker lock(&mutex_);
      const auto found = routes_.constFind(path);
      if (found != routes_.constEnd()) {
        route = *found;
      } else {
        route.status = 404;
        route.body = "missing";
      }
    }
    QByteArray head = "HTTP/1.1 " + QByteArray::number(route.status) + " Status\r\n" +
                      "Content-Type: application/octet-stream\r\nConnection: close\r\n";
    if (route.pace == Pace::whole) {
      socket->write(head + "Content-Length: " + QByteArray::number(route.body.size()) + "\r\n\r\n" +
                    route.body);
      socket->disconnectFromHost();
      return;
    }
    if (route.announcedLength)
      head += "Content-Length: " + QByteArray::number(*route.announcedLength) + "\r\n";
    socket->write(head + "\r\n");
    if (route.pace == Pace::endless) {
      // Keeps a little queued and tops it up as it drains.
      auto topUp = [socket, body = route.body] {
        while (socket->state() == QAbstractSocket::ConnectedState &&
               socket->bytesToWrite() < 4 * body.size())
          socket->write(body);
      };
      QObject::connect(socket, &QTcpSocket::bytesWritten, socket, topUp);
      topUp();
      return;
    }
    auto *timer = new QTimer(socket);
    QObject::connect(timer, &QTimer::timeout, socket, [socket, body = route.body] {
      if (socket->state() == QAbstractSocket::ConnectedState) socket->write(body);
    });
    timer->start(route.intervalMilliseconds);
  }

  QThread thread_;
  QTcpServer *server_ = nullptr;
  quint16 port_ = 0;
  mutable QMutex mutex_;
  QHash<QString, Route> routes_;
  QHash<QString, int> counts_;
  QHash<QString, QList<QPointer<QTcpSocket>>> waiting_;
};
