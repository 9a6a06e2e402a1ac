#pragma once

// A tiny HTTP/1.1 server on 127.0.0.1 for the update checker's tests: each
// path answers with a fixed status and body, every request is counted, and a
// path can be held back until the test releases it.

#include <QByteArray>
#include <QHash>
#include <QHostAddress>
#include <QList>
#include <QPointer>
#include <QString>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUrl>

class UpdateFeedServer : public QObject {
public:
  struct Route {
    int status = 200;
    QByteArray body;
    bool held = false;
  };

  UpdateFeedServer() {
    server_.listen(QHostAddress::LocalHost, 0);
    QObject::connect(&server_, &QTcpServer::newConnection, this, [this] { accept(); });
  }

  bool isListening() const { return server_.isListening(); }
  QString host() const { return QStringLiteral("127.0.0.1"); }
  QUrl url(const QString &path) const {
    return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(server_.serverPort()).arg(path));
  }
  void serve(const QString &path, int status, const QByteArray &body, bool held = false) {
    routes_.insert(path, Route{status, body, held});
  }
  int requests(const QString &path) const { return counts_.value(path); }
  // Answers every request that was held back on `path`.
  void release(const QString &path) {
    routes_[path].held = false;
    const QList<QPointer<QTcpSocket>> waiting = waiting_.take(path);
    for (const QPointer<QTcpSocket> &socket : waiting)
      if (socket) answer(socket, path);
  }

private:
  void accept() {
    while (QTcpSocket *socket = server_.nextPendingConnection()) {
      auto buffer = std::make_shared<QByteArray>();
      QObject::connect(socket, &QTcpSocket::readyRead, this, [this, socket, buffer] {
        buffer->append(socket->readAll());
        if (!buffer->contains("\r\n\r\n")) return;
        const QList<QByteArray> requestLine = buffer->left(buffer->indexOf("\r\n")).split(' ');
        const QString path =
            requestLine.size() > 1 ? QString::fromLatin1(requestLine[1]) : QString();
        buffer->clear();
        ++counts_[path];
        if (routes_.value(path).held)
          waiting_[path].append(socket);
        else
          answer(socket, path);
      });
      QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    }
  }

  void answer(QTcpSocket *socket, const QString &path) {
    const auto found = routes_.constFind(path);
    const Route route = found != routes_.constEnd() ? *found : Route{404, "missing", false};
    QByteArray reply = "HTTP/1.1 " + QByteArray::number(route.status) + " Status\r\n" +
                       "Content-Type: application/octet-stream\r\n" +
                       "Content-Length: " + QByteArray::number(route.body.size()) + "\r\n" +
                       "Connection: close\r\n\r\n" + route.body;
    socket->write(reply);
    socket->disconnectFromHost();
  }

  QTcpServer server_;
  QHash<QString, Route> routes_;
  QHash<QString, int> counts_;
  QHash<QString, QList<QPointer<QTcpSocket>>> waiting_;
};
