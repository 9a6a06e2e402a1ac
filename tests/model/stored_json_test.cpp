/*
 * Tests the JSON storage codecs. Each record list or map encodes to compact JSON and decodes back
 * to an equal value. Encoding yields nothing if any number is not finite, and decoding yields
 * nothing if any element is malformed, so a file is taken whole or not at all. It also fixes the
 * written shape: upper-case hyphenated UUIDs, dates counted from a reference at which the Unix
 * epoch is −978307200, and integers read exactly within int64.
 */
#include "model/stored_json.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>
#include <limits>

namespace {

// Fixed ids give stable expected text and let records be compared after a round trip.
const QUuid firstId = *parseUuid(QStringLiteral("0F8FAD5B-D9CB-469F-A165-70867728950E"));
const QUuid secondId = *parseUuid(QStringLiteral("7C9E6679-7425-40DE-944B-E07FC1F90AE7"));
constexpr double infinity = std::numeric_limits<double>::infinity();
constexpr double notNumber = std::numeric_limits<double>::quiet_NaN();
constexpr std::int64_t int64Max = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t int64Min = std::numeric_limits<std::int64_t>::min();

// Used to inspect which members the encoder actually wrote.
QJsonObject firstElement(const QByteArray &data) {
  return QJsonDocument::fromJson(data).array().first().toObject();
}

} // namespace

TEST(StoredJson, EveryStoredFormRoundTrips) {
  // Dates with 17 significant digits, texts that need escaping or
  // normalisation, and integers beyond the 53 bits a double holds exactly.
  const QString awkward = QString::fromUtf8("\"quoted\" \\ / caf\u00e9 \U0001F600\n");
  const QList<HistoryPoint> history{HistoryPoint(firstId, 123456789.123456789, 0.1, 99.99),
                                    HistoryPoint(secondId, -978307200, 0, 1e-300)};
  EXPECT_EQ(decodeHistoryPoints(*encodeHistoryPoints(history)), history);

  const QList<ActivityEvent> events{ActivityEvent(firstId, 0.5, "Action", awkward)};
  EXPECT_EQ(decodeActivityEvents(*encodeActivityEvents(events)), events);

  const QMap<QString, RemoteProfile> profiles{
      {"studio", RemoteProfile("studio", awkward, "Mac", 82.5, true)},
      {"air", RemoteProfile("air", "air", "Laptop", 0, false)}};
  EXPECT_EQ(decodeRemoteProfiles(*encodeRemoteProfiles(profiles)), profiles);

  const QList<RemoteHistoryPoint> remote{
      RemoteHistoryPoint(firstId, "studio", 700000000.25, 12, 34.5, "Reachable")};
  EXPECT_EQ(decodeRemoteHistoryPoints(*encodeRemoteHistoryPoints(remote)), remote);

  const QList<AIChatMessage> chat{AIChatMessage(firstId, "You", awkward, 1.0 / 3),
                                  AIChatMessage(secondId, "Tarnwick", "", 2)};
  EXPECT_EQ(decodeAIChatMessages(*encodeAIChatMessages(chat)), chat);

  const QMap<QString, AITrustRecord> trust{
      {"disk_cleanup", AITrustRecord("disk_cleanup", 9007199254740993, int64Max, int64Min, 3.5)}};
  EXPECT_EQ(decodeAITrustRecords(*encodeAITrustRecords(trust)), trust);

  const QList<AIRuleDraft> drafts{AIRuleDraft(firstId, "t", "when", "do", "low", true)};
  EXPECT_EQ(decodeAIRuleDrafts(*encodeAIRuleDrafts(drafts)), drafts);

  // Empty containers decode to empty results rather than failure: an empty array for lists, an
  // empty object for keyed maps.
  EXPECT_EQ(decodeHistoryPoints("[]"), QList<HistoryPoint>());
  EXPECT_EQ(decodeAITrustRecords("{}"), (QMap<QString, AITrustRecord>()));
}

TEST(StoredJson, WrittenFormIsCompactWithUpperCaseIdsAndReferenceDates) {
  const QUuid lowerId = *parseUuid(QStringLiteral("0f8fad5b-d9cb-469f-a165-70867728950e"));
  const QList<HistoryPoint> history{HistoryPoint(lowerId, 0, 1, 2),
                                    HistoryPoint(secondId, referenceSecondsFromUnix(0), 1, 2)};
  const QByteArray data = *encodeHistoryPoints(history);
  EXPECT_FALSE(data.contains(' '));
  EXPECT_FALSE(data.contains('\n'));
  // The lower-case id given above is written in upper case.
  EXPECT_TRUE(data.contains(R"("id":"0F8FAD5B-D9CB-469F-A165-70867728950E")")) << data.data();
  EXPECT_TRUE(data.contains(R"("date":0)")) << data.data();
  EXPECT_TRUE(data.contains(R"("date":-978307200)")) << data.data();
  // Encoding twice gives the same bytes.
  EXPECT_EQ(*encodeHistoryPoints(history), data);

  const QJsonObject trust = *toStoredObject(AITrustRecord("select_top", 1, 2, 3, 4.5));
  // QJsonObject lists keys sorted; no separate id member is written for a trust record.
  EXPECT_EQ(trust.keys(), (QStringList{"actionType", "approvedCount", "blockedCount", "lastUpdated",
                                       "runCount"}));
}

TEST(StoredJson, NonFiniteNumberFailsTheWholeWrite) {
  // A single NaN in the second element fails the whole list, not just that element.
  EXPECT_FALSE(encodeHistoryPoints(
      {HistoryPoint(firstId, 1, 2, 3), HistoryPoint(secondId, 1, notNumber, 3)}));
  EXPECT_FALSE(encodeHistoryPoints({HistoryPoint(firstId, infinity, 2, 3)}));
  EXPECT_FALSE(encodeRemoteProfiles({{"a", RemoteProfile("a", "a", "Mac", notNumber, false)}}));
  EXPECT_FALSE(
      encodeRemoteHistoryPoints({RemoteHistoryPoint(firstId, "a", 1, 2, -infinity, "Reachable")}));
  EXPECT_FALSE(encodeAIChatMessages({AIChatMessage(firstId, "You", "q", notNumber)}));
  // The infinite value sits in lastUpdated, so non-date doubles are checked too.
  EXPECT_FALSE(encodeAITrustRecords({{"a", AITrustRecord("a", 1, 1, 1, infinity)}}));
}

TEST(StoredJson, AnyFaultFailsTheWholeList) {
  const char *valid =
      R"({"id":"0F8FAD5B-D9CB-469F-A165-70867728950E","date":1,"cpu":2,"memory":3})";
  struct Case {
    const char *why;
    QByteArray second;
  };
  const Case cases[] = {
      {"missing member", R"({"id":"7C9E6679-7425-40DE-944B-E07FC1F90AE7","date":1,"cpu":2})"},
      {"null member",
       R"({"id":"7C9E6679-7425-40DE-944B-E07FC1F90AE7","date":1,"cpu":2,"memory":null})"},
      {"number as text",
       R"({"id":"7C9E6679-7425-40DE-944B-E07FC1F90AE7","date":1,"cpu":"2","memory":3})"},
      {"date as text",
       R"({"id":"7C9E6679-7425-40DE-944B-E07FC1F90AE7","date":"2001-01-01","cpu":2,"memory":3})"},
      {"braced uuid",
       R"({"id":"{7C9E6679-7425-40DE-944B-E07FC1F90AE7}","date":1,"cpu":2,"memory":3})"},
      {"uuid without hyphens",
       R"({"id":"7C9E6679742540DE944BE07FC1F90AE7","date":1,"cpu":2,"memory":3})"},
      {"uuid as number", R"({"id":7,"date":1,"cpu":2,"memory":3})"},
      {"element not an object", "[1,2]"},
  };
  for (const Case &c : cases) {
    // Each faulty element follows a valid one, showing that the valid element is not returned on
    // its own.
    EXPECT_FALSE(decodeHistoryPoints(QByteArray("[") + valid + "," + c.second + "]")) << c.why;
  }
  // Empty or broken documents fail, as do a non-array top level and an element that is not an
  // object or lacks members.
  for (const char *document : {"", "not json", "{}", "null", "[1]", "[{}]", "[ {} ,"})
    EXPECT_FALSE(decodeHistoryPoints(document)) << document;
  // Keyed maps need an object at the top and objects as values; an array in either place fails.
  EXPECT_FALSE(decodeRemoteProfiles("[]"));
  EXPECT_FALSE(decodeRemoteProfiles(R"({"a":[]})"));
}

TEST(StoredJson, IntegerMembersRefuseFractionsAndOverflow) {
  // Builds a trust document whose only varying part is the raw runCount text.
  const auto trustWithRunCount = [](const char *runCount) {
    return decodeAITrustRecords(
        QByteArray(R"({"a":{"actionType":"a","approvedCount":1,"blockedCount":0,)") +
        R"("lastUpdated":5,"runCount":)" + runCount + "}}");
  };
  EXPECT_EQ(trustWithRunCount("2")->value("a").runCount, 2);
  EXPECT_EQ(trustWithRunCount("-9223372036854775808")->value("a").runCount, int64Min);
  // 9223372036854775808 is 2^63, one past int64Max, and 1e19 is also out of range; 2.5, quoted,
  // boolean and null values are refused by type.
  for (const char *bad : {"2.5", "\"2\"", "true", "9223372036854775808", "1e19", "null"})
    EXPECT_FALSE(trustWithRunCount(bad)) << bad;
}

TEST(StoredJson, ReadsWhatWasStoredAsIs) {
  // Extra members are dropped, keys that differ from the record's own field
  // are kept, and status and role texts are not matched against known values.
  const QByteArray event = R"([{"id":"0F8FAD5B-D9CB-469F-A165-70867728950E","date":2,)"
                           R"("title":"Action","detail":"Quit Safari","extra":{"x":1}}])";
  const auto events = decodeActivityEvents(event);
  ASSERT_TRUE(events);
  EXPECT_EQ(*events, (QList<ActivityEvent>{ActivityEvent(firstId, 2, "Action", "Quit Safari")}));
  EXPECT_FALSE(firstElement(*encodeActivityEvents(*events)).contains("extra"));

  const auto profiles = decodeRemoteProfiles(
      R"({"studio.local":{"id":"studio","nickname":"S","role":"Mac","warningThreshold":80,)"
      R"("allowRemotePurge":false}})");
  ASSERT_TRUE(profiles);
  EXPECT_EQ(profiles->keys(), QStringList{"studio.local"});
  EXPECT_EQ(profiles->value("studio.local").id, "studio");

  const auto trust =
      decodeAITrustRecords(R"({"purge":{"actionType":"local_purge","approvedCount":1,"runCount":0,)"
                           R"("blockedCount":0,"lastUpdated":0}})");
  ASSERT_TRUE(trust);
  EXPECT_EQ(trust->value("purge").actionType, "local_purge");

  const auto remote = decodeRemoteHistoryPoints(
      R"([{"id":"0F8FAD5B-D9CB-469F-A165-70867728950E","hostName":"h","date":1,"cpu":2,)"
      R"("memory":3,"status":"Sleeping"}])");
  ASSERT_TRUE(remote);
  EXPECT_EQ(remote->first().status, "Sleeping");

  const auto chat = decodeAIChatMessages(
      R"([{"id":"0f8fad5b-d9cb-469f-a165-70867728950e","role":"System","text":"hi","date":1}])");
  ASSERT_TRUE(chat);
  EXPECT_EQ(chat->first().role, "System");
  // A lower-case id reads back as the same id as its upper-case form.
  EXPECT_EQ(chat->first().id, firstId);
}
