#pragma once

// The one HTTP link to the OpenAI Responses API. A request is a blocking call
// made on a worker thread: the transfer itself runs on one thread kept for
// the program's life, and the call ends at the client's wait, or at once when
// its caller is told to stop. The base
// address is fixed when the client is made (never read from the environment
// or the settings), because the bearer key goes wherever the address points.

#include "model/ai_records.h"

#include <QByteArray>
#include <QString>
#include <QUrl>
#include <atomic>
#include <chrono>
#include <optional>

// The outcome of one request: the reply text, or the sentence that says why
// there is none.
struct AIRequestResult {
  std::optional<QString> text;
  AIError error;

  static AIRequestResult success(QString text);
  static AIRequestResult failure(QString message);
  bool succeeded() const { return text.has_value(); }
};

// Shorter answers for an analysis, fuller ones for a chat question.
enum class OpenAIVerbosity { low, medium };

class OpenAIClient {
public:
  static QUrl defaultBaseUrl() { return QUrl(QStringLiteral("https://api.openai.com")); }
  static constexpr std::chrono::milliseconds defaultWait{30000};
  // Qt's own limit on a transfer that moves no bytes for this long. The
  // client's wait ends every transfer first (its timer aborts the transfer on
  // the transfer thread), so this only governs with a wait longer than it.
  static constexpr std::chrono::milliseconds transferTimeout{60000};
  static constexpr qsizetype errorBodyLimit = 240;
  // A reply body past this is not read: a real answer is a few kilobytes,
  // and an endless one must not fill the memory.
  static constexpr qint64 replyBodyLimit = 4 * 1024 * 1024;

  explicit OpenAIClient(QUrl baseUrl = defaultBaseUrl(),
                        std::chrono::milliseconds wait = defaultWait);

  const QUrl &baseUrl() const { return baseUrl_; }
  std::chrono::milliseconds wait() const { return wait_; }
  // The base address followed by /v1/responses; nothing when it is no
  // absolute http(s) address.
  std::optional<QUrl> endpoint() const;

  // Blocks the calling thread for at most the wait; never call it on the
  // main thread. When `stop` is set meanwhile (at quit), the transfer is
  // aborted on its thread and the call fails within a few milliseconds. Any
  // error text is free of the key.
  AIRequestResult send(const QString &key, const QString &model, const QString &prompt,
                       OpenAIVerbosity verbosity, const std::atomic<bool> *stop = nullptr) const;

  // The request body: model, store false, one user input, low reasoning
  // effort and the verbosity. Nothing when it cannot be serialised.
  static std::optional<QByteArray> requestBody(const QString &model, const QString &prompt,
                                               OpenAIVerbosity verbosity);
  // The reply text of a response body: "output_text" when it is a string,
  // else every string "text" of the "output" items' content, joined by line
  // feeds. Nothing when the body is no JSON object or has neither.
  static std::optional<QString> extractResponseText(const QByteArray &body);
  // The result of a finished transfer. `transportError` is set only when no
  // HTTP response arrived at all; an HTTP error status is a reply with a body.
  // Error bodies and descriptions reach the activity log and the report, so
  // the key is cut out of them.
  static AIRequestResult resultOfTransfer(const std::optional<QString> &transportError, int status,
                                          const std::optional<QByteArray> &body,
                                          const QString &key = {});
  // The first `limit` characters as the user perceives them (grapheme
  // clusters), so a cut never splits an accented letter or an emoji.
  static QString firstCharacters(const QString &text, qsizetype limit);
  // The text with every run of the key's characters cut out, whole, cut
  // short or escaped (withoutSecretRuns).
  static QString withoutSecret(const QString &text, const QString &key);

private:
  QUrl baseUrl_;
  std::chrono::milliseconds wait_;
};
