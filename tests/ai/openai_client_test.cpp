/*
 * Drives OpenAIClient against a LocalHttpServer on this machine: each case sets a canned reply,
 * calls send, and checks either the returned AIRequestResult or the requests the server recorded.
 * The cases cover how each kind of reply body becomes text or one error sentence, and how any run
 * of eight or more key characters is masked in error text. They also pin the exact JSON and
 * headers of a request, check that no cookie survives between sends, and cover the deadline,
 * transport and URL failures and grapheme-aware truncation. send returns its result directly, so
 * each check follows its call.
 */
#include "ai/openai_client.h"
#include "support/local_http_server.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

// Used as the bearer key in most cases; the echoing-error row also puts it into a reply body to
// check that it comes back as [hidden key].
const QString kKey = QStringLiteral("sk-test-0123456789");

// Builds long bodies, such as the 300-character tail of longBody.
QByteArray repeated(char c, int count) {
  return QByteArray(count, c);
}

// One row of the table test: the reply the server gives, and either the text a success must carry
// or, when text is std::nullopt, the exact error message.
struct ReplyCase {
  const char *name;
  CannedReply reply;
  std::optional<QString> text; // success with this text
  QString error;               // otherwise this failure
};

// The rows pin the rules. output_text is used whenever it is present, even when empty, because the
// empty row fails instead of falling back to output. Otherwise the content items that have text
// are joined with newlines in order.
TEST(OpenAIClient, TurnsEachKindOfReplyIntoTextOrOneSentence) {
  // Only two content items carry text, "First" and "Second"; the refusal item has no text and the
  // reasoning entry has no content, so the expected result is "First\nSecond".
  const QByteArray twoItems =
      R"({"output":[{"content":[{"type":"output_text","text":"First"},{"type":"refusal"}]},)"
      R"({"type":"reasoning"},{"content":[{"text":"Second"}]}]})";
  // The 401 row cuts the decoded body with left(240), so the limit is counted in characters rather
  // than bytes.
  const QByteArray longBody = "\xc3\xa9" + repeated('x', 300); // an accented letter first
  const QList<ReplyCase> cases = {
      {"output_text",
       {200, "OK", {}, R"({"output_text":"Close Safari tabs."})"},
       QString("Close Safari tabs."),
       {}},
      {"output items joined in order", {200, "OK", {}, twoItems}, QString("First\nSecond"), {}},
      {"empty output_text wins over output",
       {200, "OK", {}, R"({"output_text":"","output":[{"content":[{"text":"x"}]}]})"},
       std::nullopt,
       "OpenAI response did not include readable text."},
      {"not JSON",
       {200, "OK", {}, "<html>busy</html>"},
       std::nullopt,
       "OpenAI response did not include readable text."},
      {"top-level array",
       {200, "OK", {}, "[1,2]"},
       std::nullopt,
       "OpenAI response did not include readable text."},
      {"401 with a long body and a challenge",
       {401, "Unauthorized", {{"WWW-Authenticate", "Bearer realm=\"OpenAI\""}}, longBody},
       std::nullopt,
       "OpenAI error 401: " + QString::fromUtf8(longBody).left(240)},
      {"503 with bytes that are not UTF-8",
       {503, "Service Unavailable", {}, QByteArray("\xff\xfe overloaded")},
       std::nullopt,
       "OpenAI error 503: HTTP 503"},
      {"error body that echoes the key",
       {400, "Bad Request", {}, "Incorrect API key provided: " + kKey.toUtf8() + "."},
       std::nullopt,
       "OpenAI error 400: Incorrect API key provided: [hidden key]."},
  };
  // One server answers every row; setReply swaps its answer before each send, and the client waits
  // at most 5 s.
  LocalHttpServer server;
  const OpenAIClient client(server.baseUrl(), 5s);
  for (const ReplyCase &c : cases) {
    SCOPED_TRACE(c.name);
    server.setReply(c.reply);
    const AIRequestResult result = client.send(kKey, "gpt-test", "prompt", OpenAIVerbosity::low);
    // Comparing the optional checks success and text together: a failure row expects std::nullopt
    // here.
    EXPECT_EQ(result.text, c.text);
    // The message is compared only for failure rows, because success rows leave error empty in the
    // table.
    if (!c.text) {
      EXPECT_EQ(result.error.message, c.error);
    }
  }
}

// Each row echoes the key in another disguise inside a 401 body. The message must keep its prefix
// and suffix, contain [hidden key], and hold no 8-character window of the key at any offset.
TEST(OpenAIClient, AnErrorBodyKeepsNoRunOfTheKeyInAnyForm) {
  const QString key = QStringLiteral("sk-proj-Ab3_dE9-fGh1JkLmN0pQr");
  // Every character escaped, as some JSON writers do.
  QString escaped;
  for (const QChar c : key)
    escaped += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
  struct Case {
    const char *name;
    QString echoed;
  };
  // The rows mix escape forms and truncated echoes; "eight from the middle" is exactly the
  // shortest run that the masking must catch.
  const QList<Case> cases = {
      {"whole", key},
      {"JSON-escaped", escaped},
      {"partly escaped", QString(key).replace("-", "\\u002d").replace("_", "\\u005F")},
      {"slash-escaped pieces", key.left(10) + "\\/" + key.mid(10)},
      {"percent-encoded", QString(key).replace("-", "%2D").replace("_", "%5f")},
      {"cut at the end", key.left(12) + "..."},
      {"cut at the start", "..." + key.right(9)},
      {"eight from the middle", key.mid(9, 8)},
  };
  LocalHttpServer server;
  const OpenAIClient client(server.baseUrl(), 5s);
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    server.setReply(
        {401,
         "Unauthorized",
         {},
         ("{\"error\":{\"message\":\"Incorrect API key provided: " + c.echoed + ". Check it.\"}}")
             .toUtf8()});
    const QString message = client.send(key, "m", "p", OpenAIVerbosity::low).error.message;
    EXPECT_TRUE(message.startsWith("OpenAI error 401: {\"error\":{\"message\":\"Incorrect API key "
                                   "provided: "))
        << message.toStdString();
    EXPECT_TRUE(message.contains("[hidden key]")) << message.toStdString();
    EXPECT_TRUE(message.endsWith(". Check it.\"}}")) << message.toStdString();
    // Slides an 8-character window over the key: for this 29-character key that is offsets 0
    // through 21, 22 windows.
    for (qsizetype i = 0; i + 8 <= key.size(); ++i)
      EXPECT_FALSE(message.contains(key.mid(i, 8))) << message.toStdString();
  }
  // Fewer than eight characters of the key say nothing about it and stay.
  server.setReply({401, "Unauthorized", {}, "Key sk-proj was refused."});
  // "sk-proj" is the key's first seven characters, one short of the threshold, so the body passes
  // through unchanged.
  EXPECT_EQ(client.send(key, "m", "p", OpenAIVerbosity::low).error.message,
            "OpenAI error 401: Key sk-proj was refused.");
}

// The first send uses medium verbosity and the second low, which shows that text.verbosity follows
// the argument while reasoning.effort is low even with medium verbosity.
TEST(OpenAIClient, SendsTheExactRequest) {
  LocalHttpServer server;
  server.setReply({200, "OK", {}, R"({"output_text":"ok"})"});
  const OpenAIClient client(server.baseUrl(), 5s);

  ASSERT_TRUE(
      client.send(kKey, "gpt-x", "line one\nline two", OpenAIVerbosity::medium).succeeded());
  ASSERT_TRUE(client.send(kKey, "gpt-x", "p", OpenAIVerbosity::low).succeeded());

  const QList<RecordedRequest> requests = server.requests();
  ASSERT_EQ(requests.size(), 2);
  const RecordedRequest &chat = requests[0];
  EXPECT_EQ(chat.method, "POST");
  EXPECT_EQ(chat.path, "/v1/responses");
  EXPECT_EQ(chat.headers.value("authorization"), "Bearer " + kKey.toUtf8());
  EXPECT_EQ(chat.headers.value("content-type"), "application/json");
  const QJsonObject body = QJsonDocument::fromJson(chat.body).object();
  // QJsonObject::keys returns its keys sorted, so this pins the set of fields rather than their
  // order in the body.
  EXPECT_EQ(body.keys(), (QStringList{"input", "model", "reasoning", "store", "text"}));
  EXPECT_EQ(body["model"].toString(), "gpt-x");
  EXPECT_EQ(body["store"], QJsonValue(false));
  // The compact form shows that the prompt's newline arrives as a JSON escape, and that role and
  // content are the only fields of the input item.
  EXPECT_EQ(QJsonDocument(body["input"].toArray()).toJson(QJsonDocument::Compact),
            R"([{"content":"line one\nline two","role":"user"}])");
  EXPECT_EQ(body["reasoning"].toObject(), (QJsonObject{{"effort", "low"}}));
  EXPECT_EQ(body["text"].toObject(), (QJsonObject{{"verbosity", "medium"}}));
  EXPECT_EQ(QJsonDocument::fromJson(requests[1].body)["text"].toObject(),
            (QJsonObject{{"verbosity", "low"}}));
}

// The transfers share one manager for the program's life, whatever key they
// carry: a cookie an answer sets must not go out with any later request.
TEST(OpenAIClient, KeepsNoCookieBetweenRequests) {
  // Every answer sets two cookies. Three sends follow: one with kKey, a second key on the same
  // client, and a fresh client, so sharing is covered across keys and across clients.
  LocalHttpServer server;
  server.setReply({200,
                   "OK",
                   {{"Set-Cookie", "session=abc123; Path=/"}, {"Set-Cookie", "__cf_bm=x; Path=/"}},
                   R"({"output_text":"ok"})"});
  const OpenAIClient client(server.baseUrl(), 5s);
  ASSERT_TRUE(client.send(kKey, "gpt-x", "first", OpenAIVerbosity::low).succeeded());
  ASSERT_TRUE(
      client.send("sk-other-9876543210", "gpt-x", "second", OpenAIVerbosity::low).succeeded());
  const OpenAIClient another(server.baseUrl(), 5s);
  ASSERT_TRUE(another.send(kKey, "gpt-x", "third", OpenAIVerbosity::low).succeeded());

  const QList<RecordedRequest> requests = server.requests();
  ASSERT_EQ(requests.size(), 3);
  for (const RecordedRequest &request : requests)
    EXPECT_FALSE(request.headers.contains("cookie")) << request.headers.value("cookie").constData();
}

// The reply is held 1500 ms against a 500 ms deadline, so send returns with the not-complete
// error.
TEST(OpenAIClient, StopsWaitingAtItsDeadlineAndIgnoresTheLateReply) {
  LocalHttpServer server;
  server.setReply({200, "OK", {}, R"({"output_text":"too late"})", 1500});
  const OpenAIClient client(server.baseUrl(), 500ms);

  const AIRequestResult late = client.send(kKey, "m", "p", OpenAIVerbosity::low);
  EXPECT_EQ(late.error.message, "OpenAI request did not complete.");
  EXPECT_FALSE(late.succeeded());

  // The server is still usable once the late answer has gone nowhere.
  QThread::msleep(1200);
  // 500 ms of waiting plus 1200 ms of sleep passes the 1500 ms delay, so the late answer is
  // already gone before the next reply is set.
  server.setReply({200, "OK", {}, R"({"output_text":"on time"})"});
  EXPECT_EQ(client.send(kKey, "m", "p", OpenAIVerbosity::low).text, QString("on time"));
}

// dropConnection makes the server close without answering; only the prefix and a non-empty reason
// after it are checked.
TEST(OpenAIClient, ReportsTransportFailuresAndBadAddressesWithoutTheKey) {
  LocalHttpServer server;
  CannedReply drop;
  drop.dropConnection = true;
  server.setReply(drop);
  const AIRequestResult dropped =
      OpenAIClient(server.baseUrl(), 5s).send(kKey, "m", "p", OpenAIVerbosity::low);
  EXPECT_TRUE(dropped.error.message.startsWith("OpenAI request failed: "))
      << dropped.error.message.toStdString();
  EXPECT_GT(dropped.error.message.size(), QString("OpenAI request failed: ").size());

  // An unparsable string, a non-HTTP scheme and an empty URL all give the same sentence.
  for (const char *base : {"not a url", "ftp://127.0.0.1", ""}) {
    SCOPED_TRACE(base);
    EXPECT_EQ(OpenAIClient(QUrl(base), 1s).send(kKey, "m", "p", OpenAIVerbosity::low).error.message,
              "OpenAI endpoint URL is invalid.");
  }
  // The endpoint is appended to the base path: the trailing slash of /base/ leads to
  // /base/v1/responses with no doubled slash.
  EXPECT_EQ(OpenAIClient(QUrl("https://example.invalid/base/")).endpoint(),
            QUrl("https://example.invalid/base/v1/responses"));
}

// firstCharacters counts characters as the user sees them. A count of 2 keeps the whole joined
// sequence plus "a", and a count larger than the text returns the text whole. A count of 1 on the
// last string keeps its first two code points together, as the expectation shows.
TEST(OpenAIClient, CutsTextAtCharactersAsTheUserSeesThem) {
  const QString family =
      QString::fromUtf8("\xf0\x9f\x91\xa8\xe2\x80\x8d\xf0\x9f\x91\xa9"); // two people joined
  EXPECT_EQ(OpenAIClient::firstCharacters(family + "ab", 2), family + "a");
  EXPECT_EQ(OpenAIClient::firstCharacters("abc", 5), "abc");
  EXPECT_EQ(OpenAIClient::firstCharacters(QString::fromUtf8("e\xcc\x81z"), 1),
            QString::fromUtf8("e\xcc\x81"));
}

} // namespace
