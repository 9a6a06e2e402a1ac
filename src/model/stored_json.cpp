/*
 * Turns the seven stored record types into compact JSON bytes and back. Each public encoder hands
 * its list or map to encodeList or encodeMap, which build one object per record through
 * toStoredObject: the record's StoredForm writes its fields into an ObjectWriter, and finish
 * yields nothing if any number was NaN or infinite, which aborts the whole encode. Decoding runs
 * the other way. It parses the bytes, checks the top-level shape, and gives each object to
 * fromStoredObject, where StoredForm reads every field through an ObjectReader and the reader's ok
 * flag decides whether the record exists. One bad record voids the whole list or map, so callers
 * get either everything or nothing.
 */
#include "model/stored_json.h"

#include <QCborValue>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonValue>
#include <cmath>

namespace {

// Collects one record's members; remembers a non-finite number so that the
// whole write can be refused (QJsonDocument would quietly write it as null).
class ObjectWriter {
public:
  // Writes the id through uuidText, so the stored text is the upper-case form without braces that
  // parseUuid reads back.
  void uuid(QLatin1StringView name, const QUuid &value) { object_.insert(name, uuidText(value)); }
  // Stores the value even when it is not finite, so later members are still written; finish then
  // discards the whole object.
  void number(QLatin1StringView name, double value) {
    if (!std::isfinite(value)) finite_ = false;
    object_.insert(name, value);
  }
  // Dates are plain numbers on disk, so they share the finiteness check that every other number
  // gets.
  void date(QLatin1StringView name, double value) { number(name, value); }
  // The qint64 cast picks the integer form of QJsonValue, so whole counts keep all 64 bits instead
  // of passing through a double.
  void integer(QLatin1StringView name, std::int64_t value) {
    object_.insert(name, static_cast<qint64>(value));
  }
  void text(QLatin1StringView name, const QString &value) { object_.insert(name, value); }
  void flag(QLatin1StringView name, bool value) { object_.insert(name, value); }

  // Returns nothing if any number in the record was NaN or infinite; encodeList and encodeMap stop
  // at the first such record.
  std::optional<QJsonObject> finish() const {
    if (!finite_) return std::nullopt;
    return object_;
  }

private:
  QJsonObject object_;
  bool finite_ = true;
};

// Reads members strictly; the first problem marks the whole record as failed
// and later reads return placeholders that are never used.
class ObjectReader {
public:
  // Holds a reference, so the object must outlive the reader; fromStoredObject keeps both inside
  // one call.
  explicit ObjectReader(const QJsonObject &object) : object_(object) {}

  // A missing member reads as undefined and fails the isString test; a string that parseUuid
  // rejects fails the record too.
  QUuid uuid(QLatin1StringView name) {
    const QJsonValue value = object_.value(name);
    if (!value.isString()) return fail<QUuid>();
    const std::optional<QUuid> parsed = parseUuid(value.toString());
    if (!parsed) return fail<QUuid>();
    return *parsed;
  }

  // Only a JSON number passes: a numeric string such as "1.5", a bool or null fails the record.
  double number(QLatin1StringView name) {
    const QJsonValue value = object_.value(name);
    if (!value.isDouble()) return fail<double>();
    return value.toDouble();
  }

  double date(QLatin1StringView name) { return number(name); }

  std::int64_t integer(QLatin1StringView name) {
    const QJsonValue value = object_.value(name);
    if (!value.isDouble()) return fail<std::int64_t>();
    // The parser keeps whole numbers that fit in 64 bits as integers; anything
    // else arrives as a double and counts only when it is a whole value in range.
    const QCborValue exact = QCborValue::fromJsonValue(value);
    if (exact.isInteger()) return exact.toInteger();
    const double number = value.toDouble();
    // Worked cases: 3.0 passes as 3, 2.5 fails on trunc, 1e19 fails on the upper bound, and -2^63
    // itself passes because the lower test is strict.
    constexpr double kLimit = 9223372036854775808.0; // 2^63
    if (!std::isfinite(number) || std::trunc(number) != number || number >= kLimit ||
        number < -kLimit)
      return fail<std::int64_t>();
    return truncateToInt64(number);
  }

  QString text(QLatin1StringView name) {
    const QJsonValue value = object_.value(name);
    if (!value.isString()) return fail<QString>();
    return value.toString();
  }

  bool flag(QLatin1StringView name) {
    const QJsonValue value = object_.value(name);
    if (!value.isBool()) return fail<bool>();
    return value.toBool();
  }

  bool ok() const { return ok_; }

private:
  // Returns a value-initialised placeholder so the StoredForm read can still build its record;
  // fromStoredObject throws that record away once ok() is false.
  template <typename T> T fail() {
    ok_ = false;
    return T{};
  }

  const QJsonObject &object_;
  bool ok_ = true;
};

using namespace Qt::StringLiterals;

template <typename Record> struct StoredForm;

// Each StoredForm pairs a write and a read that use the same member names; renaming one side makes
// every stored file of that type fail to decode. Reads run in separate statements, so the reader
// sees fields in a fixed order, though JSON member order does not matter.
template <> struct StoredForm<HistoryPoint> {
  static void write(const HistoryPoint &r, ObjectWriter &w) {
    w.uuid("id"_L1, r.id);
    w.date("date"_L1, r.date);
    w.number("cpu"_L1, r.cpu);
    w.number("memory"_L1, r.memory);
  }
  static HistoryPoint read(ObjectReader &r) {
    auto id = r.uuid("id"_L1);
    auto date = r.date("date"_L1);
    auto cpu = r.number("cpu"_L1);
    auto memory = r.number("memory"_L1);
    return HistoryPoint(id, date, cpu, memory);
  }
};

template <> struct StoredForm<ActivityEvent> {
  static void write(const ActivityEvent &r, ObjectWriter &w) {
    w.uuid("id"_L1, r.id);
    w.date("date"_L1, r.date);
    w.text("title"_L1, r.title);
    w.text("detail"_L1, r.detail);
  }
  static ActivityEvent read(ObjectReader &r) {
    auto id = r.uuid("id"_L1);
    auto date = r.date("date"_L1);
    auto title = r.text("title"_L1);
    auto detail = r.text("detail"_L1);
    return ActivityEvent(id, date, title, detail);
  }
};

// id is stored as free text, not through the UUID path, so whatever string a profile carries
// round-trips unchanged.
template <> struct StoredForm<RemoteProfile> {
  static void write(const RemoteProfile &r, ObjectWriter &w) {
    w.text("id"_L1, r.id);
    w.text("nickname"_L1, r.nickname);
    w.text("role"_L1, r.role);
    w.number("warningThreshold"_L1, r.warningThreshold);
    w.flag("allowRemotePurge"_L1, r.allowRemotePurge);
  }
  static RemoteProfile read(ObjectReader &r) {
    auto id = r.text("id"_L1);
    auto nickname = r.text("nickname"_L1);
    auto role = r.text("role"_L1);
    auto threshold = r.number("warningThreshold"_L1);
    auto allowPurge = r.flag("allowRemotePurge"_L1);
    return RemoteProfile(id, nickname, role, threshold, allowPurge);
  }
};

// status goes through text, not the Status enum, so any string is kept and read back exactly as it
// was written.
template <> struct StoredForm<RemoteHistoryPoint> {
  static void write(const RemoteHistoryPoint &r, ObjectWriter &w) {
    w.uuid("id"_L1, r.id);
    w.text("hostName"_L1, r.hostName);
    w.date("date"_L1, r.date);
    w.number("cpu"_L1, r.cpu);
    w.number("memory"_L1, r.memory);
    w.text("status"_L1, r.status);
  }
  static RemoteHistoryPoint read(ObjectReader &r) {
    auto id = r.uuid("id"_L1);
    auto hostName = r.text("hostName"_L1);
    auto date = r.date("date"_L1);
    auto cpu = r.number("cpu"_L1);
    auto memory = r.number("memory"_L1);
    auto status = r.text("status"_L1);
    return RemoteHistoryPoint(id, hostName, date, cpu, memory, status);
  }
};

template <> struct StoredForm<AIChatMessage> {
  static void write(const AIChatMessage &r, ObjectWriter &w) {
    w.uuid("id"_L1, r.id);
    w.text("role"_L1, r.role);
    w.text("text"_L1, r.text);
    w.date("date"_L1, r.date);
  }
  static AIChatMessage read(ObjectReader &r) {
    auto id = r.uuid("id"_L1);
    auto role = r.text("role"_L1);
    auto text = r.text("text"_L1);
    auto date = r.date("date"_L1);
    return AIChatMessage(id, role, text, date);
  }
};

// The three counts use the integer path, so a fractional or out-of-range count in the file fails
// the record rather than being rounded.
template <> struct StoredForm<AITrustRecord> {
  static void write(const AITrustRecord &r, ObjectWriter &w) {
    w.text("actionType"_L1, r.actionType);
    w.integer("approvedCount"_L1, r.approvedCount);
    w.integer("runCount"_L1, r.runCount);
    w.integer("blockedCount"_L1, r.blockedCount);
    w.date("lastUpdated"_L1, r.lastUpdated);
  }
  static AITrustRecord read(ObjectReader &r) {
    auto actionType = r.text("actionType"_L1);
    auto approved = r.integer("approvedCount"_L1);
    auto run = r.integer("runCount"_L1);
    auto blocked = r.integer("blockedCount"_L1);
    auto lastUpdated = r.date("lastUpdated"_L1);
    return AITrustRecord(actionType, approved, run, blocked, lastUpdated);
  }
};

template <> struct StoredForm<AIRuleDraft> {
  static void write(const AIRuleDraft &r, ObjectWriter &w) {
    w.uuid("id"_L1, r.id);
    w.text("title"_L1, r.title);
    w.text("trigger"_L1, r.trigger);
    w.text("action"_L1, r.action);
    w.text("risk"_L1, r.risk);
    w.flag("enabled"_L1, r.enabled);
  }
  static AIRuleDraft read(ObjectReader &r) {
    auto id = r.uuid("id"_L1);
    auto title = r.text("title"_L1);
    auto trigger = r.text("trigger"_L1);
    auto action = r.text("action"_L1);
    auto risk = r.text("risk"_L1);
    auto enabled = r.flag("enabled"_L1);
    return AIRuleDraft(id, title, trigger, action, risk, enabled);
  }
};

// Compact output drops all whitespace; QJsonObject keeps its members sorted by key, so equal maps
// encode to equal bytes.
QByteArray compact(const QJsonDocument &document) {
  return document.toJson(QJsonDocument::Compact);
}

// Any syntax error yields nothing; the callers then check whether the top level is an array or an
// object.
std::optional<QJsonDocument> parse(const QByteArray &data) {
  QJsonParseError error;
  QJsonDocument document = QJsonDocument::fromJson(data, &error);
  if (error.error != QJsonParseError::NoError) return std::nullopt;
  return document;
}

// An empty list encodes as []; the first record whose write is refused discards the whole array,
// so nothing partial is returned.
template <typename Record> std::optional<QByteArray> encodeList(const QList<Record> &records) {
  QJsonArray array;
  for (const Record &record : records) {
    std::optional<QJsonObject> object = toStoredObject(record);
    if (!object) return std::nullopt;
    array.append(*object);
  }
  return compact(QJsonDocument(array));
}

// Malformed bytes, a non-array document, any non-object element or any record failing its strict
// read all yield nothing; an empty array yields an empty list.
template <typename Record> std::optional<QList<Record>> decodeList(const QByteArray &data) {
  const std::optional<QJsonDocument> document = parse(data);
  if (!document || !document->isArray()) return std::nullopt;
  const QJsonArray array = document->array();
  QList<Record> records;
  records.reserve(array.size());
  for (const QJsonValue &element : array) {
    if (!element.isObject()) return std::nullopt;
    std::optional<Record> record = fromStoredObject<Record>(element.toObject());
    if (!record) return std::nullopt;
    records.append(std::move(*record));
  }
  return records;
}

// Keys become member names exactly as given, with no bounding or normalisation at this layer.
template <typename Record>
std::optional<QByteArray> encodeMap(const QMap<QString, Record> &records) {
  QJsonObject object;
  for (auto it = records.cbegin(); it != records.cend(); ++it) {
    std::optional<QJsonObject> member = toStoredObject(it.value());
    if (!member) return std::nullopt;
    object.insert(it.key(), *member);
  }
  return compact(QJsonDocument(object));
}

// The key is never compared with any field of the record it holds; each member simply becomes one
// map entry under its own name.
template <typename Record> std::optional<QMap<QString, Record>> decodeMap(const QByteArray &data) {
  const std::optional<QJsonDocument> document = parse(data);
  if (!document || !document->isObject()) return std::nullopt;
  const QJsonObject object = document->object();
  QMap<QString, Record> records;
  for (auto it = object.constBegin(); it != object.constEnd(); ++it) {
    if (!it.value().isObject()) return std::nullopt;
    std::optional<Record> record = fromStoredObject<Record>(it.value().toObject());
    if (!record) return std::nullopt;
    records.insert(it.key(), std::move(*record));
  }
  return records;
}

} // namespace

// These template definitions are visible only in this file, so other files can use just the
// instantiations listed below.
template <typename Record> std::optional<QJsonObject> toStoredObject(const Record &record) {
  ObjectWriter writer;
  StoredForm<Record>::write(record, writer);
  return writer.finish();
}

// The record is always fully built first; the reader's flag alone decides whether it is returned,
// so several bad members still fail as one.
template <typename Record> std::optional<Record> fromStoredObject(const QJsonObject &object) {
  ObjectReader reader(object);
  Record record = StoredForm<Record>::read(reader);
  if (!reader.ok()) return std::nullopt;
  return record;
}

// The seven stored records.
template std::optional<QJsonObject> toStoredObject<HistoryPoint>(const HistoryPoint &);
// A new stored record needs its own StoredForm specialisation and a matching pair of
// instantiations here, or callers outside this file fail to link.
template std::optional<HistoryPoint> fromStoredObject<HistoryPoint>(const QJsonObject &);
template std::optional<QJsonObject> toStoredObject<ActivityEvent>(const ActivityEvent &);
template std::optional<ActivityEvent> fromStoredObject<ActivityEvent>(const QJsonObject &);
template std::optional<QJsonObject> toStoredObject<RemoteProfile>(const RemoteProfile &);
template std::optional<RemoteProfile> fromStoredObject<RemoteProfile>(const QJsonObject &);
template std::optional<QJsonObject> toStoredObject<RemoteHistoryPoint>(const RemoteHistoryPoint &);
template std::optional<RemoteHistoryPoint>
fromStoredObject<RemoteHistoryPoint>(const QJsonObject &);
template std::optional<QJsonObject> toStoredObject<AIChatMessage>(const AIChatMessage &);
template std::optional<AIChatMessage> fromStoredObject<AIChatMessage>(const QJsonObject &);
template std::optional<QJsonObject> toStoredObject<AITrustRecord>(const AITrustRecord &);
template std::optional<AITrustRecord> fromStoredObject<AITrustRecord>(const QJsonObject &);
template std::optional<QJsonObject> toStoredObject<AIRuleDraft>(const AIRuleDraft &);
template std::optional<AIRuleDraft> fromStoredObject<AIRuleDraft>(const QJsonObject &);

// Each public pair is a thin wrapper that picks the form: remote profiles and trust records use
// the map form, the other five the list form.
std::optional<QByteArray> encodeHistoryPoints(const QList<HistoryPoint> &points) {
  return encodeList(points);
}
std::optional<QList<HistoryPoint>> decodeHistoryPoints(const QByteArray &data) {
  return decodeList<HistoryPoint>(data);
}

std::optional<QByteArray> encodeActivityEvents(const QList<ActivityEvent> &events) {
  return encodeList(events);
}
std::optional<QList<ActivityEvent>> decodeActivityEvents(const QByteArray &data) {
  return decodeList<ActivityEvent>(data);
}

std::optional<QByteArray> encodeRemoteProfiles(const QMap<QString, RemoteProfile> &profiles) {
  return encodeMap(profiles);
}
std::optional<QMap<QString, RemoteProfile>> decodeRemoteProfiles(const QByteArray &data) {
  return decodeMap<RemoteProfile>(data);
}

std::optional<QByteArray> encodeRemoteHistoryPoints(const QList<RemoteHistoryPoint> &points) {
  return encodeList(points);
}
std::optional<QList<RemoteHistoryPoint>> decodeRemoteHistoryPoints(const QByteArray &data) {
  return decodeList<RemoteHistoryPoint>(data);
}

std::optional<QByteArray> encodeAIChatMessages(const QList<AIChatMessage> &messages) {
  return encodeList(messages);
}
std::optional<QList<AIChatMessage>> decodeAIChatMessages(const QByteArray &data) {
  return decodeList<AIChatMessage>(data);
}

std::optional<QByteArray> encodeAITrustRecords(const QMap<QString, AITrustRecord> &records) {
  return encodeMap(records);
}
std::optional<QMap<QString, AITrustRecord>> decodeAITrustRecords(const QByteArray &data) {
  return decodeMap<AITrustRecord>(data);
}

std::optional<QByteArray> encodeAIRuleDrafts(const QList<AIRuleDraft> &drafts) {
  return encodeList(drafts);
}
std::optional<QList<AIRuleDraft>> decodeAIRuleDrafts(const QByteArray &data) {
  return decodeList<AIRuleDraft>(data);
}
