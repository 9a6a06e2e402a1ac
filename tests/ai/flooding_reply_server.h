#pragma once

// A server on 127.0.0.1 that answers every request with a 200 whose body
// never ends: the start of a JSON reply, then the same letter for ever, at
// most `bytesPerTick` every 10 ms. With `declaredLength` it also claims a
// Content-Length that large. Never any address off this machine.

#include <QHostAddress>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>
#include <QUrl>
#include <atomic>

class FloodingReplyServer {
public:
  explicit FloodingReplyServer(qint64 bytesPerTick, qint64 declaredLength = -1)
      : bytesPerTick_(bytesPerTick), declaredLength_(declaredLength), chunk_(bytesPerTick, 'a') {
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
  ~FloodingReplyServer() {
    QMetaObject::invokeMethod(
        server_, [this] { delete server_; }, Qt::BlockingQueuedConnection);
    thread_.quit();
    thread_.wait();
  }
  FloodingReplyServer(const FloodingReplyServer &) = delete;
  FloodingReplyServer &operator=(const FloodingReplyServer &) = delete;

  QUrl baseUrl() const { return QUrl(QStringLiteral("http://127.0.0.1:%1").arg(port_)); }
  qint64 bytesSent() const { return sent_; }

private:
  void accept() {
    while (QTcpSocket *socket = server_->nextPendingConnection()) {
      QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
      auto *tick = new QTimer(socket);
      auto started = std::make_shared<bool>(false);
      QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, tick, started] {
        // Answer once the request's headers are in; its body does not matter.
        if (*started || !socket->peek(1 << 20).contains("\r\n\r\n")) return;
        *started = true;
        socket->readAll();
        QByteArray head = "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\n";
        if (declaredLength_ >= 0)
          head += "Content-Length: " + QByteArray::number(declaredLength_) + "\r\n";
        socket->write(head + "Connection: close\r\n\r\n{\"output_text\":\"");
        tick->start(10);
      });
      QObject::connect(tick, &QTimer::timeout, socket, [this, socket] {
        // Only as much as the client takes, so the server never buffers.
        if (socket->bytesToWrite() > bytesPerTick_) return;
        socket->write(chunk_);
        sent_ += bytesPerTick_;
      });
    }
  }

  qint64 bytesPerTick_;
  qint64 declaredLength_;
  const QByteArray chunk_; // shared by every write, so the server holds little
  QThread thread_;
  QTcpServer *server_ = nullptr;
  quint16 port_ = 0;
  std::atomic<qint64> sent_{0};
};
