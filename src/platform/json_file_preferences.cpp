#include "platform/json_file_preferences.h"

#include "platform/atomic_file.h"
#include "platform/preference_value.h"
#include "platform/set_aside.h"
#include "platform/xdg_paths.h"

#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QObject>
#include <QStringList>
#include <charconv>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <functional>
#include <map>
#include <mutex>
#include <thread>
#include <utility>
#include <variant>

namespace {

// Encoding the file (all of it, however large a value it holds) and writing
// it with its fsync can take from milliseconds to seconds: one background
// thread does both. A change hands over only a snapshot of the settings and
// the way to encode it, so no change waits on the encoding. Changes are held
// for a short while so that a burst of them costs one encoding and one write,
// and only the newest snapshot of each file is kept while a write is pending
// or in flight.
class PreferencesWriter {
public:
  using Clock = std::chrono::steady_clock;
  using Outcome = std::function<void(const std::optional<QString> &failure)>;
  // Gives the file's bytes; nothing when they cannot be had.
  using Encoder = std::function<std::optional<QByteArray>()>;

  static PreferencesWriter &shared() {
    static PreferencesWriter writer;
    return writer;
  }

  void enqueue(const QString &path, Encoder encode, Outcome outcome) {
    Encoder replaced;
    {
      std::lock_guard lock(mutex_);
      auto found = pending_.find(path);
      if (found == pending_.end()) {
        pending_.emplace(path,
                         Pending{std::move(encode), Clock::now() + JsonFilePreferences::writeDelay,
                                 std::move(outcome)});
      } else {
        // The first change sets when the file is written; later ones only
        // replace what is written. The older snapshot is let go outside the
        // lock.
        replaced = std::exchange(found->second.encode, std::move(encode));
        found->second.outcome = std::move(outcome);
      }
      if (!worker_.joinable()) worker_ = std::thread([this] { run(); });
    }
    wake_.notify_one();
  }

  // Writes everything pending now and waits until it is on disk.
  void flush() {
    std::unique_lock lock(mutex_);
    ++flushing_;
    wake_.notify_one();
    idle_.wait(lock, [this] { return pending_.empty() && !busy_; });
    --flushing_;
  }

  ~PreferencesWriter() {
    {
      std::lock_guard lock(mutex_);
      stopping_ = true;
    }
    wake_.notify_one();
    if (worker_.joinable()) worker_.join();
  }

private:
  struct Pending {
    Encoder encode;
    Clock::time_point due;
    Outcome outcome;
  };

  void run() {
    std::unique_lock lock(mutex_);
    for (;;) {
      if (pending_.empty()) {
        if (stopping_) return;
        wake_.wait(lock);
        continue;
      }
      auto next = pending_.begin();
      for (auto it = pending_.begin(); it != pending_.end(); ++it)
        if (it->second.due < next->second.due) next = it;
      if (!stopping_ && flushing_ == 0 && Clock::now() < next->second.due) {
        wake_.wait_until(lock, next->second.due);
        continue;
      }
      const QString path = next->first;
      Pending taken = std::move(next->second);
      pending_.erase(next);
      busy_ = true;
      lock.unlock();
      const std::optional<QByteArray> bytes = taken.encode();
      taken.encode = nullptr;
      const std::optional<QString> failure =
          bytes ? write(path, *bytes)
                : std::optional<QString>(QStringLiteral("cannot encode the settings"));
      if (failure)
        qWarning("Preferences: cannot write %s: %s", qPrintable(path), qPrintable(*failure));
      if (taken.outcome) taken.outcome(failure);
      lock.lock();
      busy_ = false;
      idle_.notify_all();
    }
  }

  static std::optional<QString> write(const QString &path, const QByteArray &bytes) {
    const QFileInfo info(path);
    if (!QDir().mkpath(info.absolutePath()))
      return QStringLiteral("cannot create the folder %1").arg(info.absolutePath());
    return writeFileAtomically(path, bytes);
  }

  std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable idle_;
  std::map<QString, Pending> pending_;
  int flushing_ = 0;
  bool busy_ = false;
  bool stopping_ = false;
  std::thread worker_;
};

const QString formatName = QStringLiteral("tarnwick-preferences");
constexpr int formatVersion = 1;

QJsonValue encodeDouble(double number) {
  // JSON has no NaN or infinity; spelled as text they still come back.
  if (std::isnan(number)) return QStringLiteral("nan");
  if (std::isinf(number)) return number > 0 ? QStringLiteral("inf") : QStringLiteral("-inf");
  return number;
}

QJsonObject tagged(const char *type, const QJsonValue &value) {
  return QJsonObject{{QStringLiteral("type"), QLatin1String(type)},
                     {QStringLiteral("value"), value}};
}

QJsonObject encodeMap(const QVariantMap &map);

// Values are already normalised, so only the stored forms occur here.
QJsonObject encode(const QVariant &value) {
  switch (value.metaType().id()) {
  case QMetaType::Bool:
    return tagged("bool", value.toBool());
  case QMetaType::LongLong:
    // As text: a JSON number is a double and loses integers beyond 2^53.
    return tagged("int", QString::number(value.toLongLong()));
  case QMetaType::Double:
    return tagged("double", encodeDouble(value.toDouble()));
  case QMetaType::QString:
    return tagged("string", value.toString());
  case QMetaType::QByteArray:
    return tagged("data", QString::fromLatin1(value.toByteArray().toBase64()));
  case QMetaType::QStringList:
    return tagged("stringList", QJsonArray::fromStringList(value.toStringList()));
  case QMetaType::QVariantMap:
    return tagged("map", encodeMap(value.toMap()));
  default:
    Q_UNREACHABLE();
  }
  return {};
}

QJsonObject encodeMap(const QVariantMap &map) {
  QJsonObject object;
  for (auto it = map.cbegin(); it != map.cend(); ++it)
    object.insert(it.key(), encode(it.value()));
  return object;
}

std::optional<QVariantMap> decodeMap(const QJsonObject &object);

std::optional<qint64> decodeInt(const QString &text) {
  const QByteArray bytes = text.toLatin1();
  qint64 number = 0;
  const auto [end, error] = std::from_chars(bytes.begin(), bytes.end(), number);
  if (error != std::errc() || end != bytes.end() || bytes.isEmpty()) return std::nullopt;
  return number;
}

std::optional<double> decodeDouble(const QJsonValue &value) {
  if (value.isDouble()) {
    const double number = value.toDouble();
    return std::isfinite(number) ? std::optional(number) : std::nullopt;
  }
  const QString text = value.toString();
  if (text == QLatin1String("nan")) return std::nan("");
  if (text == QLatin1String("inf")) return HUGE_VAL;
  if (text == QLatin1String("-inf")) return -HUGE_VAL;
  return std::nullopt;
}

// Strict: an entry of unknown type or the wrong shape, anywhere inside it,
// fails as a whole.
std::optional<QVariant> decode(const QJsonValue &entry) {
  if (!entry.isObject()) return std::nullopt;
  const QJsonObject object = entry.toObject();
  const QString type = object.value(QLatin1String("type")).toString();
  const QJsonValue value = object.value(QLatin1String("value"));

  if (type == QLatin1String("bool") && value.isBool()) return QVariant(value.toBool());
  if (type == QLatin1String("int") && value.isString()) {
    if (auto number = decodeInt(value.toString())) return QVariant::fromValue(*number);
    return std::nullopt;
  }
  if (type == QLatin1String("double")) {
    if (auto number = decodeDouble(value)) return QVariant(*number);
    return std::nullopt;
  }
  if (type == QLatin1String("string") && value.isString()) return QVariant(value.toString());
  if (type == QLatin1String("data") && value.isString()) {
    auto decoded = QByteArray::fromBase64Encoding(value.toString().toLatin1(),
                                                  QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded) return std::nullopt;
    return QVariant(*decoded);
  }
  if (type == QLatin1String("stringList") && value.isArray()) {
    QStringList texts;
    for (const QJsonValue &item : value.toArray()) {
      if (!item.isString()) return std::nullopt;
      texts.append(item.toString());
    }
    return QVariant(texts);
  }
  if (type == QLatin1String("map") && value.isObject()) {
    if (auto map = decodeMap(value.toObject())) return QVariant(*map);
  }
  return std::nullopt;
}

std::optional<QVariantMap> decodeMap(const QJsonObject &object) {
  QVariantMap map;
  for (auto it = object.begin(); it != object.end(); ++it) {
    auto value = decode(it.value());
    if (!value) return std::nullopt;
    map.insert(it.key(), *value);
  }
  return map;
}

// A JSON string literal: quote, backslash and control characters escaped,
// the rest as UTF-8.
void appendJsonString(QByteArray &out, const QString &text) {
  out += '"';
  for (const char c : text.toUtf8()) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (static_cast<unsigned char>(c) < 0x20) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned char>(c));
      out += escaped;
    } else {
      out += c;
    }
  }
  out += '"';
}

// One JSON value on one line.
QByteArray compactJson(const QJsonValue &value) {
  const QByteArray wrapped = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
  return wrapped.sliced(1, wrapped.size() - 2);
}

// The whole file. Each entry is written on a line of its own; a data value
// (the large ones: history, activity, chat) is written straight from its
// Base64 text, which needs no escaping, rather than copied through a JSON
// document several times over.
std::optional<QByteArray> encodeFile(const QVariantMap &settings, const QJsonObject &unread) {
  // Key -> the entry as JSON, or the data of a data value (shared, not
  // copied) to be written as Base64 in place.
  std::map<QString, std::variant<QByteArray, QByteArray>> entries;
  qsizetype size = 128;
  for (auto it = settings.cbegin(); it != settings.cend(); ++it) {
    size += it.key().size() * 3 + 16;
    if (it.value().metaType().id() == QMetaType::QByteArray) {
      QByteArray data = it.value().toByteArray();
      size += (data.size() + 2) / 3 * 4 + 32;
      entries.insert_or_assign(
          it.key(), std::variant<QByteArray, QByteArray>(std::in_place_index<1>, std::move(data)));
    } else {
      QByteArray entry = compactJson(encode(it.value()));
      size += entry.size();
      entries.insert_or_assign(
          it.key(), std::variant<QByteArray, QByteArray>(std::in_place_index<0>, std::move(entry)));
    }
  }
  for (auto it = unread.begin(); it != unread.end(); ++it) {
    QByteArray entry = compactJson(it.value());
    size += it.key().size() * 3 + 16 + entry.size();
    entries.insert_or_assign(
        it.key(), std::variant<QByteArray, QByteArray>(std::in_place_index<0>, std::move(entry)));
  }

  QByteArray file;
  file.reserve(size);
  file += "{\n    \"format\": ";
  appendJsonString(file, formatName);
  file += ",\n    \"version\": " + QByteArray::number(formatVersion) + ",\n    \"values\": {";
  bool first = true;
  for (const auto &[key, entry] : entries) {
    file += first ? "\n        " : ",\n        ";
    first = false;
    appendJsonString(file, key);
    file += ": ";
    if (entry.index() == 0) {
      file += std::get<0>(entry);
    } else {
      file += R"({"type":"data","value":")";
      file += std::get<1>(entry).toBase64();
      file += "\"}";
    }
  }
  file += first ? "}\n}\n" : "\n    }\n}\n";
  return file;
}

// The entries of a file in this format, undecoded; nothing when the file as a
// whole is of no use.
std::optional<QJsonObject> fileEntries(const QByteArray &bytes) {
  QJsonParseError error;
  const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
  if (error.error != QJsonParseError::NoError || !document.isObject()) return std::nullopt;
  const QJsonObject root = document.object();
  if (root.value(QLatin1String("format")).toString() != formatName ||
      root.value(QLatin1String("version")).toInt(-1) != formatVersion ||
      !root.value(QLatin1String("values")).isObject())
    return std::nullopt;
  return root.value(QLatin1String("values")).toObject();
}

} // namespace

JsonFilePreferences::JsonFilePreferences(QString filePath)
    : path_(std::move(filePath)), outcomeReceiver_(std::make_unique<QObject>()) {
  if (path_.isEmpty()) {
    writable_ = false;
    loadProblem_ = QStringLiteral("The settings folder's path (from HOME or XDG_CONFIG_HOME) is "
                                  "not valid UTF-8 text, so default settings are in use and "
                                  "changes will not be saved.");
    return;
  }
  load();
}

JsonFilePreferences::~JsonFilePreferences() {
  // After this the writer holds no outcome that points here; outcomes already
  // queued die with the receiver.
  flush();
}

void JsonFilePreferences::setSaveOutcomeHandler(SaveOutcomeHandler handler) {
  saveOutcomeHandler_ = std::move(handler);
}

void JsonFilePreferences::takeSaveOutcome(const std::optional<QString> &failure) {
  if (failure == lastSaveFailure_ || (failure && lastSaveFailure_)) return;
  lastSaveFailure_ = failure;
  if (saveOutcomeHandler_) saveOutcomeHandler_(failure);
}

void JsonFilePreferences::flush() {
  PreferencesWriter::shared().flush();
}

QString JsonFilePreferences::defaultFilePath() {
  // From the variables' bytes: a name that is not valid UTF-8 decodes to
  // U+FFFD, which encodes again as another folder's name, beside the home.
  const QString folder = xdgConfigHome(homeFolderPath());
  if (folder.isEmpty()) return {};
  return folder + QStringLiteral("/tarnwick/preferences.json");
}

void JsonFilePreferences::load() {
  // Another instance over the same file may still have a write in flight.
  flush();
  const QFileInfo info(path_);
  if (!info.exists() && !info.isSymLink()) return;
  // A FIFO would block the read for ever, a device or folder is no settings
  // file, and a link that leads nowhere would have its target created.
  if (!info.isFile()) {
    setAside(info.isSymLink() && !info.exists()
                 ? QStringLiteral("it is a link to a file that does not exist")
                 : QStringLiteral("it is not a regular file"));
    return;
  }
  QFile file(path_);
  if (!file.open(QIODevice::ReadOnly)) {
    setAside(file.errorString());
    return;
  }
  const QByteArray bytes = file.readAll();
  if (file.error() != QFileDevice::NoError) {
    setAside(file.errorString());
    return;
  }
  file.close();
  const std::optional<QJsonObject> entries = fileEntries(bytes);
  if (!entries) {
    setAside(QStringLiteral("it is not a readable settings file"));
    return;
  }
  for (auto it = entries->begin(); it != entries->end(); ++it) {
    if (auto value = decode(it.value())) {
      values_.insert(it.key(), *value);
    } else {
      qWarning("Preferences: the entry %s in %s cannot be read; its default is in use",
               qPrintable(it.key()), qPrintable(path_));
      unreadEntries_.insert(it.key(), it.value());
    }
  }
}

void JsonFilePreferences::setAside(const QString &reason) {
  // The link itself, not its target, is what moves aside.
  if (const std::optional<QString> aside = setAsideUnreadable(path_)) {
    loadProblem_ = QStringLiteral("The settings file %1 could not be read (%2), so default "
                                  "settings are in use. It was kept as %3.")
                       .arg(path_, reason, *aside);
    return;
  }
  writable_ = false;
  loadProblem_ = QStringLiteral("The settings file %1 could not be read (%2) nor moved aside, so "
                                "default settings are in use and changes will not be saved.")
                     .arg(path_, reason);
}

std::optional<QString> JsonFilePreferences::takeLoadProblem() {
  return std::exchange(loadProblem_, std::nullopt);
}

QVariant JsonFilePreferences::value(const QString &key) const {
  return values_.value(key);
}

bool JsonFilePreferences::contains(const QString &key) const {
  return values_.contains(key);
}

void JsonFilePreferences::setValue(const QString &key, const QVariant &value) {
  if (!value.isValid()) {
    remove(key);
    return;
  }
  auto normalized = normalizedPreferenceValue(value);
  if (!normalized) {
    qWarning("Preferences: refused %s of type %s", qPrintable(key), value.metaType().name());
    return;
  }
  values_.insert(key, *normalized);
  unreadEntries_.remove(key);
  save();
}

void JsonFilePreferences::remove(const QString &key) {
  const bool hadUnread = unreadEntries_.contains(key);
  unreadEntries_.remove(key);
  if (values_.remove(key) > 0 || hadUnread) save();
}

void JsonFilePreferences::save() {
  if (!writable_) return;
  QObject *receiver = outcomeReceiver_.get();
  // Copies share their data with the live settings until the next change, so
  // the snapshot costs next to nothing here; the writer encodes it.
  PreferencesWriter::shared().enqueue(
      path_, [values = values_, unread = unreadEntries_] { return encodeFile(values, unread); },
      [this, receiver](const std::optional<QString> &failure) {
        QMetaObject::invokeMethod(
            receiver, [this, failure] { takeSaveOutcome(failure); }, Qt::QueuedConnection);
      });
}
