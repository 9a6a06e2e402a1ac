#include "ai/openai_client.h"

#include "platform/secret_scrubbing.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QStringDecoder>
#include <QTextBoundaryFinder>
#include <QTimer>

namespace {

const QString kDidNotComplete = QStringLiteral("OpenAI request did not complete.");
const QString kTooLarge = QStringLiteral("OpenAI reply was larger than 4 MiB, so it was not read.");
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
                                   OpenAIVerbosity verbosity) const {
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

  // This runs on a pool thread with no event loop of its own: what the
  // manager and its reply leave to deleteLater (its connection thread among
  // them) is deleted here, after them, instead of waiting for the thread to
  // end, which may be never before the program exits.
  struct DeleteWhatWasLeft {
    ~DeleteWhatWasLeft() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }
  } deleteWhatWasLeft;
  // A manager of this thread's own, so the transfer runs on the loop below
  // and ends with this call.
  QNetworkAccessManager manager;
  QEventLoop loop;
  QTimer deadline;
  deadline.setSingleShot(true);
  QNetworkReply *reply = manager.post(request, *body);
  // The body is taken as it arrives and never past the limit, whatever the
  // server says its length is or keeps sending.
  reply->setReadBufferSize(256 * 1024);
  QByteArray received;
  bool tooLarge = false;
  const auto refuse = [&] {
    tooLarge = true;
    QObject::disconnect(reply, nullptr, &loop, nullptr);
    reply->abort();
    loop.quit();
  };
  const auto take = [&] {
    if (tooLarge) return;
    if (received.size() + reply->bytesAvailable() > replyBodyLimit) return refuse();
    received += reply->readAll();
  };
  QObject::connect(reply, &QNetworkReply::metaDataChanged, &loop, [&] {
    const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
    if (!tooLarge && length.isValid() && length.toLongLong() > replyBodyLimit) refuse();
  });
  QObject::connect(reply, &QNetworkReply::readyRead, &loop, take);
  QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
  QObject::connect(&deadline, &QTimer::timeout, &loop, &QEventLoop::quit);
  deadline.start(wait_);
  if (!reply->isFinished()) loop.exec(QEventLoop::ExcludeUserInputEvents);
  if (tooLarge) return AIRequestResult::failure(kTooLarge);

  if (!reply->isFinished()) {
    // Too late: whatever comes now is never read.
    QObject::disconnect(reply, nullptr, &loop, nullptr);
    reply->abort();
    return AIRequestResult::failure(kDidNotComplete);
  }

  const QVariant statusAttribute = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
  const int status = statusAttribute.isValid() ? statusAttribute.toInt() : 0;
  std::optional<QString> transportError;
  std::optional<QByteArray> data;
  if (reply->error() != QNetworkReply::NoError && !statusAttribute.isValid())
    transportError = reply->errorString();
  else {
    take();
    if (tooLarge) return AIRequestResult::failure(kTooLarge);
    data = received;
  }
  // The manager owns the reply and ends it with this call.
  return resultOfTransfer(transportError, status, data, key);
}
