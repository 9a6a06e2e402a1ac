#include "ai/openai_client.h"

#include "platform/kept_network_thread.h"
#include "platform/secret_scrubbing.h"

#include <QDeadlineTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QSemaphore>
#include <QStringDecoder>
#include <QTextBoundaryFinder>
#include <QTimer>

#include <memory>

namespace {

const QString kDidNotComplete = QStringLiteral("OpenAI request did not complete.");
const QString kTooLarge = QStringLiteral("OpenAI reply was larger than 4 MiB, so it was not read.");
const QString kStopped = QStringLiteral("OpenAI request was stopped.");
// How often a waiting worker looks at its stop flag.
constexpr int kStopCheckMilliseconds = 20;
// An error body is looked at only this far: its first characters are all
// that is shown, and hiding the key in all of a huge body would take long.
constexpr qsizetype kErrorBodyScanLimit = 64 * 1024;

QString verbosityText(OpenAIVerbosity verbosity) {
  return verbosity == OpenAIVerbosity::low ? QStringLiteral("low") : QStringLiteral("medium");
}

std::optional<QString> strictUtf8(const QByteArray &bytes) {
  QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  QString text = utf8.decode(bytes);
  if (utf8.hasError()) return std::nullopt;
  return text;
}

// Every transfer runs on one thread kept for the program's life, through one
// network access manager; see KeptNetworkThread for why neither ever ends.
KeptNetworkThread &transferThread() {
  return KeptNetworkThread::named(QStringLiteral("OpenAI transfers"));
}

// One request's outcome, written on the transfer thread before `ended` is
// released and read by the waiting worker after.
struct Transfer {
  QSemaphore ended;
  // Transfer thread only: the reply while it runs.
  QPointer<QNetworkReply> reply;
  bool tooLarge = false;
  bool timedOut = false;
  std::optional<QString> transportError;
  int status = 0;
  std::optional<QByteArray> data;
};

// On the transfer thread: posts the request and ends the transfer once,
// when the reply finishes, passes the limit or outlives the wait.
void run(KeptNetworkThread &home, const std::shared_ptr<Transfer> &transfer,
         const QNetworkRequest &request, const QByteArray &body, std::chrono::milliseconds wait) {
  QObject *const context = home.context();
  QNetworkReply *reply = home.manager().post(request, body);
  transfer->reply = reply;
  // The body is taken as it arrives and never past the limit, whatever the
  // server says its length is or keeps sending.
  reply->setReadBufferSize(256 * 1024);
  auto *deadline = new QTimer(reply);
  deadline->setSingleShot(true);
  auto received = std::make_shared<QByteArray>();
  const auto end = [transfer, reply, deadline, context] {
    deadline->stop();
    QObject::disconnect(reply, nullptr, context, nullptr);
    QObject::disconnect(deadline, nullptr, context, nullptr);
    if (!reply->isFinished()) reply->abort();
    reply->deleteLater();
    transfer->ended.release();
  };
  const auto refuse = [transfer, end] {
    transfer->tooLarge = true;
    end();
  };
  // False once the reply passed the limit and the transfer ended.
  const auto take = [reply, received, refuse] {
    if (received->size() + reply->bytesAvailable() > OpenAIClient::replyBodyLimit) {
      refuse();
      return false;
    }
    *received += reply->readAll();
    return true;
  };
  QObject::connect(reply, &QNetworkReply::metaDataChanged, context, [reply, refuse] {
    const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
    if (length.isValid() && length.toLongLong() > OpenAIClient::replyBodyLimit) refuse();
  });
  QObject::connect(reply, &QNetworkReply::readyRead, context, [take] { take(); });
  QObject::connect(
      reply, &QNetworkReply::finished, context, [transfer, reply, received, take, end] {
        const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        transfer->status = status.isValid() ? status.toInt() : 0;
        if (reply->error() != QNetworkReply::NoError && !status.isValid()) {
          transfer->transportError = reply->errorString();
        } else {
          if (!take()) return;
          transfer->data = *received;
        }
        end();
      });
  QObject::connect(deadline, &QTimer::timeout, context, [transfer, end] {
    // Too late: whatever comes now is never read.
    transfer->timedOut = true;
    end();
  });
  deadline->start(wait);
}

// On the transfer thread: ends a transfer its worker no longer waits for, so
// the connection closes now rather than at the wait.
void abandon(const std::shared_ptr<Transfer> &transfer) {
  if (transfer->reply && !transfer->reply->isFinished()) transfer->reply->abort();
}
} // namespace

AIRequestResult AIRequestResult::success(QString text) {
  AIRequestResult result;
  result.text = std::move(text);
  return result;
}

AIRequestResult AIRequestResult::failure(QString message) {
  AIRequestResult result;
  result.error = AIError(std::move(message));
  return result;
}

OpenAIClient::OpenAIClient(QUrl baseUrl, std::chrono::milliseconds wait)
    : baseUrl_(std::move(baseUrl)), wait_(wait) {}

std::optional<QUrl> OpenAIClient::endpoint() const {
  if (!baseUrl_.isValid() || baseUrl_.host().isEmpty()) return std::nullopt;
  const QString scheme = baseUrl_.scheme();
  if (scheme != QLatin1String("https") && scheme != QLatin1String("http")) return std::nullopt;
  QUrl url = baseUrl_;
  QString path = url.path();
  while (path.endsWith(QLatin1Char('/')))
    path.chop(1);
  url.setPath(path + QStringLiteral("/v1/responses"));
  if (!url.isValid()) return std::nullopt;
  return url;
}

std::optional<QByteArray> OpenAIClient::requestBody(const QString &model, const QString &prompt,
                                                    OpenAIVerbosity verbosity) {
  const QJsonObject body{
      {QStringLiteral("model"), model},
      {QStringLiteral("store"), false},
      {QStringLiteral("input"),
       QJsonArray{QJsonObject{{QStringLiteral("role"), QStringLiteral("user")},
                              {QStringLiteral("content"), prompt}}}},
      {QStringLiteral("reasoning"), QJsonObject{{QStringLiteral("effort"), QStringLiteral("low")}}},
      {QStringLiteral("text"),
       QJsonObject{{QStringLiteral("verbosity"), verbosityText(verbosity)}}},
  };
  QByteArray bytes = QJsonDocument(body).toJson(QJsonDocument::Compact);
  if (bytes.isEmpty()) return std::nullopt;
  return bytes;
}

std::optional<QString> OpenAIClient::extractResponseText(const QByteArray &body) {
  QJsonParseError error{};
  const QJsonDocument document = QJsonDocument::fromJson(body, &error);
  if (error.error != QJsonParseError::NoError || !document.isObject()) return std::nullopt;
  const QJsonObject object = document.object();
  if (const QJsonValue direct = object.value(QStringLiteral("output_text")); direct.isString())
    return direct.toString();
  const QJsonValue output = object.value(QStringLiteral("output"));
  if (!output.isArray()) return std::nullopt;
  QStringList texts;
  for (const QJsonValue &item : output.toArray()) {
    const QJsonValue content = item.toObject().value(QStringLiteral("content"));
    if (!content.isArray()) continue;
    for (const QJsonValue &part : content.toArray()) {
      const QJsonValue text = part.toObject().value(QStringLiteral("text"));
      if (text.isString()) texts.append(text.toString());
    }
  }
  return texts.join(QLatin1Char('\n'));
}

AIRequestResult OpenAIClient::resultOfTransfer(const std::optional<QString> &transportError,
                                               int status, const std::optional<QByteArray> &body,
                                               const QString &key) {
  if (transportError)
    return AIRequestResult::failure(QStringLiteral("OpenAI request failed: ") +
                                    withoutSecret(*transportError, key));
  if (!body) return AIRequestResult::failure(QStringLiteral("OpenAI returned no data."));
  if (status >= 200 && status <= 299) {
    const std::optional<QString> text = extractResponseText(*body);
    if (!text || text->isEmpty())
      return AIRequestResult::failure(
          QStringLiteral("OpenAI response did not include readable text."));
    return AIRequestResult::success(*text);
  }
  // The key is cut out before the cut, so no part of it can stay behind.
  const QString bodyText =
      withoutSecret(strictUtf8(body->left(kErrorBodyScanLimit))
                        .value_or(QStringLiteral("HTTP ") + QString::number(status)),
                    key);
  return AIRequestResult::failure(QStringLiteral("OpenAI error ") + QString::number(status) +
                                  QStringLiteral(": ") + firstCharacters(bodyText, errorBodyLimit));
}

QString OpenAIClient::firstCharacters(const QString &text, qsizetype limit) {
  if (limit <= 0) return {};
  if (text.size() <= limit) return text; // never more clusters than code units
  QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
  qsizetype count = 0;
  while (finder.toNextBoundary() != -1) {
    if (++count == limit) return text.left(finder.position());
  }
  return text;
}

QString OpenAIClient::withoutSecret(const QString &text, const QString &key) {
  return withoutSecretRuns(text, key);
}

AIRequestResult OpenAIClient::send(const QString &key, const QString &model, const QString &prompt,
                                   OpenAIVerbosity verbosity, const std::atomic<bool> *stop) const {
  const std::optional<QUrl> url = endpoint();
  if (!url) return AIRequestResult::failure(QStringLiteral("OpenAI endpoint URL is invalid."));
  const std::optional<QByteArray> body = requestBody(model, prompt, verbosity);
  if (!body) return AIRequestResult::failure(QStringLiteral("Could not prepare OpenAI request."));

  QNetworkRequest request(*url);
  request.setTransferTimeout(static_cast<int>(transferTimeout.count()));
  // The key must never follow a redirect to another address.
  request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                       QNetworkRequest::ManualRedirectPolicy);
  request.setRawHeader("Authorization", "Bearer " + key.toUtf8());
  request.setRawHeader("Content-Type", "application/json");

  const std::shared_ptr<Transfer> transfer = std::make_shared<Transfer>();
  KeptNetworkThread &home = transferThread();
  QMetaObject::invokeMethod(
      home.context(),
      [&home, transfer, request, body = *body, wait = wait_] {
        run(home, transfer, request, body, wait);
      },
      Qt::QueuedConnection);
  // The transfer ends itself at the wait; the margin is only for a transfer
  // thread kept from running at all, and then what it writes later goes to a
  // transfer no one reads. The wait is taken in slices so a stop is seen at
  // once.
  const QDeadlineTimer giveUp(wait_ + std::chrono::milliseconds(5000));
  while (!transfer->ended.tryAcquire(1, kStopCheckMilliseconds)) {
    if (stop && stop->load()) {
      QMetaObject::invokeMethod(
          home.context(), [transfer] { abandon(transfer); }, Qt::QueuedConnection);
      return AIRequestResult::failure(kStopped);
    }
    if (giveUp.hasExpired()) return AIRequestResult::failure(kDidNotComplete);
  }
  if (transfer->tooLarge) return AIRequestResult::failure(kTooLarge);
  if (transfer->timedOut) return AIRequestResult::failure(kDidNotComplete);
  return resultOfTransfer(transfer->transportError, transfer->status, transfer->data, key);
}
