#include "platform/json_file_preferences.h"
#include "platform/memory_preferences.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>

namespace {

QByteArray everyByte() {
  QByteArray bytes;
  for (int i = 0; i < 256; ++i)
    bytes.append(static_cast<char>(i));
  return bytes;
}

// Each value, what type the store must hand back, and the value it must equal.
struct TypedCase {
  const char *key;
  QVariant stored;
  int expectedType;
  QVariant expected;
};

std::vector<TypedCase> typedCases() {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  const qint64 big = (qint64{1} << 53) + 1; // not representable as a double
  QVariantMap nested{{"inner", QVariantMap{{"n", QVariant::fromValue(qint64{7})}}},
                     {"bytes", QByteArray("\x00\x01", 2)},
                     {"list", QStringList{"x"}},
                     {"ratio", 0.5}};
  return {
      {"flag.true", true, QMetaType::Bool, true},
      {"flag.false", false, QMetaType::Bool, false},
      {"int.small", 82, QMetaType::LongLong, QVariant::fromValue(qint64{82})},
      {"int.big", QVariant::fromValue(big), QMetaType::LongLong, QVariant::fromValue(big)},
      {"int.max", QVariant::fromValue(std::numeric_limits<qint64>::max()), QMetaType::LongLong,
       QVariant::fromValue(std::numeric_limits<qint64>::max())},
      {"int.min", QVariant::fromValue(std::numeric_limits<qint64>::min()), QMetaType::LongLong,
       QVariant::fromValue(std::numeric_limits<qint64>::min())},
      {"uint", QVariant::fromValue(4000000000u), QMetaType::LongLong,
       QVariant::fromValue(qint64{4000000000})},
      {"double.whole", 82.0, QMetaType::Double, 82.0},
      {"double.tenth", 0.1, QMetaType::Double, 0.1},
      {"double.huge", 1e300, QMetaType::Double, 1e300},
      {"double.tiny", 5e-324, QMetaType::Double, 5e-324},
      {"double.inf", inf, QMetaType::Double, inf},
      {"double.minusInf", -inf, QMetaType::Double, -inf},
      {"double.nan", nan, QMetaType::Double, nan},
      {"float", 1.5f, QMetaType::Double, 1.5},
      {"text", QString("a \"quoted\"\nline, jürgen 🙂"), QMetaType::QString,
       QString("a \"quoted\"\nline, jürgen 🙂")},
      {"text.empty", QString(), QMetaType::QString, QString()},
      {"data", everyByte(), QMetaType::QByteArray, everyByte()},
      {"data.empty", QByteArray(), QMetaType::QByteArray, QByteArray()},
      {"list", QStringList{"b", "a", "", "b"}, QMetaType::QStringList,
       QStringList{"b", "a", "", "b"}},
      {"list.empty", QStringList{}, QMetaType::QStringList, QStringList{}},
      {"list.variant", QVariantList{"x", "y"}, QMetaType::QStringList, QStringList{"x", "y"}},
      {"map", nested, QMetaType::QVariantMap, nested},
      {"map.hash", QVariantHash{{"k", 1}}, QMetaType::QVariantMap,
       QVariantMap{{"k", QVariant::fromValue(qint64{1})}}},
  };
}

// Compares like the loaders do: same type, same value, NaN equal to NaN,
// and the types inside maps checked too.
void expectSameTyped(const QVariant &actual, const QVariant &expected, const std::string &where) {
  ASSERT_EQ(actual.metaType(), expected.metaType()) << where;
  if (expected.metaType().id() == QMetaType::Double && std::isnan(expected.toDouble())) {
    EXPECT_TRUE(std::isnan(actual.toDouble())) << where;
  } else if (expected.metaType().id() == QMetaType::QVariantMap) {
    const QVariantMap a = actual.toMap(), e = expected.toMap();
    EXPECT_EQ(a.keys(), e.keys()) << where;
    for (auto it = e.cbegin(); it != e.cend(); ++it)
      expectSameTyped(a.value(it.key()), it.value(), where + "." + it.key().toStdString());
  } else {
    EXPECT_EQ(actual, expected) << where;
  }
}

// The file-backed store and its double must behave alike; "reopen" gives
// what a later start of the program would see.
struct StoreUnderTest {
  std::string name;
  std::function<std::unique_ptr<Preferences>()> open;
};

std::vector<StoreUnderTest> stores(const QString &path) {
  auto memory = std::make_shared<MemoryPreferences>();
  return {
      {"file", [path] { return std::make_unique<JsonFilePreferences>(path); }},
      {"memory",
       [memory] {
         struct Borrowed final : Preferences {
           std::shared_ptr<MemoryPreferences> inner;
           QVariant value(const QString &k) const override { return inner->value(k); }
           void setValue(const QString &k, const QVariant &v) override { inner->setValue(k, v); }
           void remove(const QString &k) override { inner->remove(k); }
           bool contains(const QString &k) const override { return inner->contains(k); }
         };
         auto borrowed = std::make_unique<Borrowed>();
         borrowed->inner = memory;
         return borrowed;
       }},
  };
}

TEST(Preferences, EveryValueTypeSurvivesARoundTrip) {
  QTemporaryDir dir;
  for (const auto &store : stores(dir.filePath("config/tarnwick/preferences.json"))) {
    auto writer = store.open();
    for (const auto &c : typedCases())
      writer->setValue(c.key, c.stored);

    auto reader = store.open();
    for (const auto &c : typedCases()) {
      EXPECT_TRUE(reader->contains(c.key)) << store.name << " " << c.key;
      expectSameTyped(reader->value(c.key), c.expected, store.name + " " + c.key);
    }
    EXPECT_FALSE(reader->contains("absent")) << store.name;
    EXPECT_FALSE(reader->value("absent").isValid()) << store.name;
  }
}

TEST(Preferences, RemovalAndRefusedTypesPersistAsExpected) {
  QTemporaryDir dir;
  for (const auto &store : stores(dir.filePath("preferences.json"))) {
    auto writer = store.open();
    writer->setValue("kept", true);
    writer->setValue("removed", 1.0);
    writer->setValue("cleared", QString("x"));
    writer->remove("removed");
    writer->setValue("cleared", QVariant());
    writer->setValue("kept", QDateTime::currentDateTimeUtc()); // no store keeps dates
    writer->setValue("map", QVariantMap{{"when", QDateTime::currentDateTimeUtc()}});
    writer->setValue("tooBig", QVariant::fromValue(std::numeric_limits<quint64>::max()));
    writer->setValue("mixedList", QVariantList{"a", 1});

    auto reader = store.open();
    EXPECT_EQ(reader->value("kept"), QVariant(true)) << store.name;
    for (const char *key : {"removed", "cleared", "map", "tooBig", "mixedList"})
      EXPECT_FALSE(reader->contains(key)) << store.name << " " << key;
  }
}

TEST(JsonFilePreferences, ReadsTheDocumentedFileFormat) {
  const QString fixture = TARNWICK_FIXTURES "/preferences_every_type.json";
  QTemporaryDir dir;
  const QString path = dir.filePath("preferences.json");
  ASSERT_TRUE(QFile::copy(fixture, path));

  JsonFilePreferences preferences(path);
  EXPECT_EQ(preferences.takeLoadProblem(), std::nullopt);
  expectSameTyped(preferences.value("Tarnwick.autoSelectTopOffender"), false, "flag");
  expectSameTyped(preferences.value("Tarnwick.warningThreshold"), 82.0, "number");
  expectSameTyped(preferences.value("Tarnwick.diskMinimumFreeGB"),
                  std::numeric_limits<double>::infinity(), "infinite");
  expectSameTyped(preferences.value("Tarnwick.count"),
                  QVariant::fromValue(qint64{9007199254740993}), "int");
  expectSameTyped(preferences.value("Tarnwick.sshUsername"), QString("jürgen"), "text");
  expectSameTyped(preferences.value("Tarnwick.history"), QByteArray("[{\"p\":1}]\x00\xff", 11),
                  "data");
  expectSameTyped(preferences.value("Tarnwick.protectedApps"), QStringList{"Finder", ""}, "list");
  expectSameTyped(
      preferences.value("Tarnwick.remoteTopApps"),
      QVariantMap{{"mini: Safari", QVariant::fromValue(qint64{3})}, {"mini: Mail", 2.5}}, "map");
}

QByteArray readAll(const QString &path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

QStringList asideFiles(const QString &dir) {
  return QDir(dir).entryList({"preferences.unreadable-*.json"}, QDir::Files, QDir::Name);
}

TEST(JsonFilePreferences, KeepsAnUnreadableFileAsideAndStartsEmpty) {
  const QByteArray good =
      R"({"format":"tarnwick-preferences","version":1,"values":{"a":{"type":"bool","value":true}}})";
  const struct {
    const char *name;
    QByteArray content;
  } cases[] = {
      {"truncated", good.left(good.size() - 9)},
      {"empty", ""},
      {"not JSON", "Tarnwick.warningThreshold = 80\n"},
      {"top-level list", "[1, 2]"},
      {"no format marker", R"({"values":{}})"},
      {"newer version", R"({"format":"tarnwick-preferences","version":2,"values":{}})"},
      {"untagged value", R"({"format":"tarnwick-preferences","version":1,"values":{"a":true}})"},
      {"unknown type",
       R"({"format":"tarnwick-preferences","version":1,"values":{"a":{"type":"date","value":1}}})"},
      {"int as a number",
       R"({"format":"tarnwick-preferences","version":1,"values":{"a":{"type":"int","value":3}}})"},
      {"int with junk",
       R"({"format":"tarnwick-preferences","version":1,"values":{"a":{"type":"int","value":"3 "}}})"},
      {"bad base64",
       R"({"format":"tarnwick-preferences","version":1,"values":{"a":{"type":"data","value":"@@"}}})"},
      {"bad list item",
       R"({"format":"tarnwick-preferences","version":1,"values":{"a":{"type":"stringList","value":["x",1]}}})"},
      {"bad map entry",
       R"({"format":"tarnwick-preferences","version":1,"values":{"a":{"type":"map","value":{"b":1}}}})"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    QTemporaryDir dir;
    const QString path = dir.filePath("preferences.json");
    {
      QFile file(path);
      ASSERT_TRUE(file.open(QIODevice::WriteOnly));
      file.write(c.content);
    }

    JsonFilePreferences preferences(path);
    EXPECT_FALSE(preferences.contains("a"));
    const auto problem = preferences.takeLoadProblem();
    ASSERT_TRUE(problem.has_value());
    EXPECT_EQ(preferences.takeLoadProblem(), std::nullopt); // said once

    const QStringList aside = asideFiles(dir.path());
    ASSERT_EQ(aside.size(), 1);
    EXPECT_TRUE(problem->contains(dir.filePath(aside.first()))) << problem->toStdString();
    EXPECT_EQ(readAll(dir.filePath(aside.first())), c.content);

    // Later writes go to a fresh file and leave the kept one alone.
    preferences.setValue("b", 1.0);
    EXPECT_EQ(JsonFilePreferences(path).value("b"), QVariant(1.0));
    EXPECT_EQ(readAll(dir.filePath(aside.first())), c.content);
  }
}

TEST(JsonFilePreferences, NeverOverwritesAnEarlierUnreadableFile) {
  QTemporaryDir dir;
  const QString path = dir.filePath("preferences.json");
  for (const char *content : {"first {", "second {"}) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(content);
    file.close();
    JsonFilePreferences preferences(path);
    EXPECT_TRUE(preferences.takeLoadProblem().has_value());
  }
  QStringList contents;
  for (const QString &name : asideFiles(dir.path()))
    contents.append(QString::fromUtf8(readAll(dir.filePath(name))));
  contents.sort();
  EXPECT_EQ(contents, (QStringList{"first {", "second {"}));
}

TEST(JsonFilePreferences, AMissingFileIsAQuietFirstRun) {
  QTemporaryDir dir;
  JsonFilePreferences preferences(dir.filePath("new/tarnwick/preferences.json"));
  EXPECT_EQ(preferences.takeLoadProblem(), std::nullopt);
  EXPECT_FALSE(preferences.contains("Tarnwick.warningThreshold"));
  EXPECT_FALSE(QFile::exists(preferences.filePath())); // reading writes nothing
  preferences.setValue("Tarnwick.warningThreshold", 70.0);
  JsonFilePreferences::flush();
  EXPECT_TRUE(QFile::exists(preferences.filePath()));
}

TEST(JsonFilePreferences, LivesInTheXdgConfigFolder) {
  const QByteArray saved = qgetenv("XDG_CONFIG_HOME");
  const bool wasSet = qEnvironmentVariableIsSet("XDG_CONFIG_HOME");
  const QString fallback = QDir::homePath() + "/.config/tarnwick/preferences.json";
  const struct {
    const char *value; // nullptr: unset
    QString expected;
  } cases[] = {{"/tmp/cfg", "/tmp/cfg/tarnwick/preferences.json"},
               {nullptr, fallback},
               {"", fallback},
               {"relative/cfg", fallback}};
  for (const auto &c : cases) {
    if (c.value)
      qputenv("XDG_CONFIG_HOME", c.value);
    else
      qunsetenv("XDG_CONFIG_HOME");
    EXPECT_EQ(JsonFilePreferences::defaultFilePath(), c.expected) << (c.value ? c.value : "unset");
  }
  if (wasSet)
    qputenv("XDG_CONFIG_HOME", saved);
  else
    qunsetenv("XDG_CONFIG_HOME");
}

TEST(MemoryPreferences, RecordsEveryWriteInOrder) {
  MemoryPreferences preferences({{"seeded", 1}});
  EXPECT_EQ(preferences.value("seeded").metaType().id(), QMetaType::LongLong);
  EXPECT_TRUE(preferences.writtenKeys().isEmpty()); // seeding is not a write
  preferences.setValue("a", true);
  preferences.remove("seeded");
  preferences.setValue("a", false);
  EXPECT_EQ(preferences.writtenKeys(), (QStringList{"a", "seeded", "a"}));
}

} // namespace
