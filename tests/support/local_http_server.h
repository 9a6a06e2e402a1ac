#pragma once

// A small HTTP/1.1 server on 127.0.0.1 and a free port for tests. It runs on
// its own thread, so a test may block on a request while the server answers.
// It serves the one canned reply it was given to every request and records
// each request it received. Never any address off this machine.

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QMap>
#include <QMutex>
#include <QMutexLocker>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>
#include <QUrl>

struct CannedReply {
  int status = 200;
  QByteArray reason = "OK";
  QList<QPair<QByteArray, QByteArray>> headers;
  QByteArray body;
  // Answer this long after the request has arrived.
  int delayMilliseconds = 0;
  // Close the connection without any answer.
  bool dropConnection = false;
};

struct RecordedRequest {
  QByteArray method;
  QByteArray path;
  // Header names in lower case; a repeated header keeps its last value.
  QMap<QByteArray, QByteArray> headers;
  QByteArray body;
};

class LocalHttpServer {
public:
  LocalHttpServer() {
    thread_.start();
    server_ = new QTcpServer;
    server_->moveToThread(&thread_);
    QMetaObject::invokeMethod(
        server_,
        [this] {
          QObject::connect(server_, &QTcpServer::newConnection, server_, [this] { accept(); });
          server_->listen(QHostAddress::LocalHost, 0);
          port_ = server_->serverPort();
        },
        Qt::BlockingQueuedConnection);
  }

  ~LocalHttpServer() {
    QMetaObject::invokeMethod(
        server_, [this] { delete server_; }, Qt::BlockingQueuedConnection);
    thread_.quit();
    thread_.wait();
  }

  LocalHttpServer(const LocalHttpServer &) = delete;
  LocalHttpServer &operator=(const LocalHttpServer &) = delete;

  QUrl baseUrl() const { return QUrl(QStringLiteral("http://127.0.0.1:%1").arg(port_)); }

  void setReply(CannedReply reply) {
    QMutexLocker lock(&mutex_);
    reply_ = std::move(reply);
  }
  QList<RecordedRequest> requests() const {
    QMutexLocker lock(&mutex_);
    return requests_;
  }

private:
  void accept() {
    while (QTcpSocket *socket = server_->nextPendingConnection()) {
      auto buffer = std::make_shared<QByteArray>();
      QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
      QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, buffer] {
        buffer->append(socket->readAll());
        if (auto request = parse(*buffer)) {
          buffer->clear();
          answer(socket, *request);
        }
      });
    }
  }

  // A whole request once its headers and Content-Length bytes have arrived.
  static std::optional<RecordedRequest> parse(const QByteArray &bytes) {
    const qsizetype end = bytes.indexOf("\r\n\r\n");
    if (end < 0) return std::nullopt;
    const QList<QByteArray> lines = bytes.left(end).split('\n');
    const QList<QByteArray> start = lines.first().trimmed().split(' ');
    if (start.size() < 2) return std::nullopt;
    RecordedRequest request;
    request.method = start[0];
    request.path = start[1];
    for (qsizetype i = 1; i < lines.size(); ++i) {
      const qsizetype colon = lines[i].indexOf(':');
      if (colon > 0)
        request.headers.insert(lines[i].left(colon).trimmed().toLower(),
                               lines[i].mid(colon + 1).trimmed());
    }
    const qsizetype length = request.headers.value("content-length", "0").toLongLong();
    if (bytes.size() - (end + 4) < length) return std::nullopt;
    request.body = bytes.mid(end + 4, length);
    return request;
  }

  void answer(QTcpSocket *socket, const RecordedRequest &request) {
    CannedReply reply;
    {
      QMutexLocker lock(&mutex_);
      requests_.append(request);
      reply = reply_;
    }
    QPointer<QTcpSocket> target(socket);
    auto send = [target, reply] {
      if (!target) return;
      if (reply.dropConnection) {
        target->abort();
        return;
      }
      QByteArray head = "HTTP/1.1 " + QByteArray::number(reply.status) + ' ' + reply.reason +
                        "\r\nContent-Length: " + QByteArray::number(reply.body.size()) +
                        "\r\nConnection: close\r\n";
      for (const auto &[name, value] : reply.headers)
        head += name + ": " + value + "\r\n";
      target->write(head + "\r\n" + reply.body);
      target->disconnectFromHost();
    };
    if (reply.delayMilliseconds > 0)
      QTimer::singleShot(reply.delayMilliseconds, socket, send);
    else
      send();
  }

  QThread thread_;
  QTcpServer *server_ = nullptr;
  quint16 port_ = 0;
  mutable QMutex mutex_;
  CannedReply reply_;
  QList<RecordedRequest> requests_;
};
