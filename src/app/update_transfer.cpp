#include "app/update_transfer.h"

#include "platform/kept_network_thread.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTimer>
#include <memory>

namespace {

// What the sink is handed at a time, and what may wait unread in a reply.
constexpr qint64 kPieceBytes = 64 * 1024;
constexpr qint64 kReadBufferBytes = 16 * kPieceBytes;

struct TransferState {
  // The first reason to stop; the reply's own error comes after it.
  std::optional<UpdateError> problem;
  qint64 received = 0;
  qint64 receivedInWindow = 0;
  bool ended = false;
  // Reused for every piece, so a fast transfer allocates nothing per piece.
  QByteArray piece;
};

int httpStatus(const QNetworkReply *reply) {
  const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
  return status.isValid() ? status.toInt() : 0;
}

UpdateError statusProblem(int status) {
  return UpdateError{QStringLiteral("The server answered with status %1.").arg(status)};
}

// The status when the server answered, else the transport's own error.
std::optional<UpdateError> replyProblem(const QNetworkReply *reply) {
  const int status = httpStatus(reply);
  if (status != 0 && status != 200) return statusProblem(status);
  if (reply->error() != QNetworkReply::NoError) return UpdateError{reply->errorString()};
  if (status != 200) return UpdateError{QStringLiteral("The server sent no HTTP answer.")};
  return std::nullopt;
}

// Hands what has arrived to the sink, piece by piece, within the cap.
std::optional<UpdateError> consume(QNetworkReply *reply, TransferState &state,
                                   const UpdateTransferLimits &limits,
                                   const UpdateTransferSink &sink) {
  const int status = httpStatus(reply);
  if (status != 200) return statusProblem(status);
  bool announced = false;
  const qint64 length = reply->header(QNetworkRequest::ContentLengthHeader).toLongLong(&announced);
  if (announced && length > limits.sizeLimit) return UpdateError{limits.tooLarge};
  state.piece.resize(kPieceBytes);
  while (reply->bytesAvailable() > 0) {
    const qint64 size = reply->read(state.piece.data(), kPieceBytes);
    if (size <= 0) break;
    if (size > limits.sizeLimit - state.received) return UpdateError{limits.tooLarge};
    state.received += size;
    state.receivedInWindow += size;
    if (std::optional<UpdateError> problem = sink(QByteArrayView(state.piece.constData(), size)))
      return problem;
  }
  return std::nullopt;
}

// One transfer on the current thread; `ended` hears how it ended.
// The reply is made a child of `owner`, whose end aborts it.
void run(QNetworkAccessManager &network, QObject *owner, const QNetworkRequest &request,
         const UpdateTransferLimits &limits, const UpdateTransferSink &sink,
         const std::function<void(const std::optional<UpdateError> &)> &ended) {
  QNetworkReply *reply = network.get(request);
  reply->setParent(owner);
  // The network layer stops reading from the socket while this much waits
  // unread, so a fast sender cannot pile its data up in memory.
  reply->setReadBufferSize(kReadBufferBytes);
  auto state = std::make_shared<TransferState>();
  // Records why and ends the transfer; abort() reports `finished` at once.
  auto stop = [reply, state](UpdateError why) {
    if (state->problem || state->ended) return;
    state->problem = std::move(why);
    reply->abort();
  };

  QObject::connect(reply, &QNetworkReply::readyRead, reply, [reply, state, limits, sink, stop] {
    if (state->problem || state->ended) return;
    if (std::optional<UpdateError> problem = consume(reply, *state, limits, sink)) stop(*problem);
  });
  QObject::connect(reply, &QNetworkReply::finished, reply, [reply, state, limits, sink, ended] {
    if (state->ended) return;
    state->ended = true;
    reply->deleteLater();
    std::optional<UpdateError> problem = state->problem;
    if (!problem) problem = replyProblem(reply);
    if (!problem) problem = consume(reply, *state, limits, sink);
    ended(problem);
  });

  auto *deadline = new QTimer(reply);
  deadline->setSingleShot(true);
  QObject::connect(deadline, &QTimer::timeout, reply, [stop, limits] {
    stop(UpdateError{QStringLiteral("%1 did not finish within %2.")
                         .arg(limits.subject, durationText(limits.deadlineMilliseconds))});
  });
  deadline->start(limits.deadlineMilliseconds);

  if (limits.rateWindowMilliseconds > 0 && limits.minimumBytesPerWindow > 0) {
    auto *rate = new QTimer(reply);
    QObject::connect(rate, &QTimer::timeout, reply, [state, stop, limits] {
      if (state->receivedInWindow < limits.minimumBytesPerWindow) {
        stop(UpdateError{QStringLiteral("%1 was too slow: less than %2 arrived in %3.")
                             .arg(limits.subject, byteCountText(limits.minimumBytesPerWindow),
                                  durationText(limits.rateWindowMilliseconds))});
        return;
      }
      state->receivedInWindow = 0;
    });
    rate->start(limits.rateWindowMilliseconds);
  }
}

// Every transfer runs on one thread kept for the program's life, through one
// network access manager; see KeptNetworkThread for why neither ever ends.
KeptNetworkThread &transferThread() {
  return KeptNetworkThread::named(QStringLiteral("update transfers"));
}

} // namespace

UpdateTransfers::UpdateTransfers(QObject *parent) : QObject(parent) {}

UpdateTransfers::~UpdateTransfers() {
  if (!home_) return;
  QMetaObject::invokeMethod(
      home_,
      [this] {
        closing_ = true;
        // Its replies are its children: each is aborted, and none reported.
        delete home_;
      },
      Qt::BlockingQueuedConnection);
}

void UpdateTransfers::start(QNetworkRequest request, const UpdateTransferLimits &limits,
                            UpdateTransferSink sink, UpdateTransferDone done) {
  KeptNetworkThread &kept = transferThread();
  if (!home_) {
    home_ = new QObject;
    home_->moveToThread(kept.context()->thread());
  }
  // Never to a less safe scheme: a feed or installer must not drop to plain http.
  request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                       QNetworkRequest::NoLessSafeRedirectPolicy);
  const quint64 id = ++lastId_;
  waiting_.insert(id, std::move(done));
  QMetaObject::invokeMethod(
      home_,
      [this, &kept, id, request, limits, sink = std::move(sink)] {
        run(kept.manager(), home_, request, limits, sink,
            [this, id](const std::optional<UpdateError> &problem) {
              if (closing_) return;
              QMetaObject::invokeMethod(
                  this, [this, id, problem] { finish(id, problem); }, Qt::QueuedConnection);
            });
      },
      Qt::QueuedConnection);
}

void UpdateTransfers::finish(quint64 id, const std::optional<UpdateError> &problem) {
  const UpdateTransferDone done = waiting_.take(id);
  if (done) done(problem);
}

QString byteCountText(qint64 bytes) {
  struct Unit {
    qint64 size;
    const char *name;
  };
  for (const Unit unit :
       {Unit{qint64(1) << 30, "GiB"}, Unit{qint64(1) << 20, "MiB"}, Unit{qint64(1) << 10, "KiB"}}) {
    if (bytes > 0 && bytes % unit.size == 0)
      return QStringLiteral("%1 %2").arg(bytes / unit.size).arg(QLatin1String(unit.name));
  }
  return QStringLiteral("%1 bytes").arg(bytes);
}

QString durationText(int milliseconds) {
  auto counted = [](int count, const char *one, const char *many) {
    return QStringLiteral("%1 %2").arg(count).arg(QLatin1String(count == 1 ? one : many));
  };
  if (milliseconds > 0 && milliseconds % 60000 == 0)
    return counted(milliseconds / 60000, "minute", "minutes");
  if (milliseconds % 1000 == 0) return counted(milliseconds / 1000, "second", "seconds");
  return counted(milliseconds, "millisecond", "milliseconds");
}
