/*
 * Runs two Preferences stores, one backed by a JSON file and one held in memory, through the same
 * round-trip and removal tests. It then probes the file store alone: its on-disk format, files or
 * entries it cannot read, paths that are not regular files, failing saves, how long a change
 * takes, and where its file lives. File writes complete in the background, so tests call the
 * static flush before looking at disk. They open a second store on the same path to see what a
 * later start would load. Unreadable files are kept beside the path under preferences.unreadable-
 * names, which asideFiles lists.
 */
#include "platform/json_file_preferences.h"
#include "platform/memory_preferences.h"

#include "support/scratch_file_system.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <dirent.h>
#include <functional>
#include <limits>
#include <memory>
#include <sys/stat.h>

namespace {

// All 256 byte values once each, so binary data holding NUL and high bytes must survive encoding.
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
  // 2^53 + 1 = 9007199254740993 lies between two doubles, so it only comes back right if integers
  // never pass through a double.
  const qint64 big = (qint64{1} << 53) + 1; // not representable as a double
  // An integer, bytes, a list and a double nested inside maps check that types survive below the
  // top level too.
  QVariantMap nested{{"inner", QVariantMap{{"n", QVariant::fromValue(qint64{7})}}},
                     {"bytes", QByteArray("\x00\x01", 2)},
                     {"list", QStringList{"x"}},
                     {"ratio", 0.5}};
  // The expected column shows how values are normalized. Every integer width, unsigned included,
  // returns as qint64, and a float widens to double. A QVariantList of strings returns as a
  // QStringList, and a QVariantHash returns as a QVariantMap whose ints are qint64.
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
  // ASSERT leaves this helper on a type mismatch, so the value checks below only run on values of
  // the same type.
  ASSERT_EQ(actual.metaType(), expected.metaType()) << where;
  // NaN never equals itself, so it is matched with isnan instead of ==.
  if (expected.metaType().id() == QMetaType::Double && std::isnan(expected.toDouble())) {
    EXPECT_TRUE(std::isnan(actual.toDouble())) << where;
  } else if (expected.metaType().id() == QMetaType::QVariantMap) {
    const QVariantMap a = actual.toMap(), e = expected.toMap();
    EXPECT_EQ(a.keys(), e.keys()) << where;
    // Recurses per key and appends the key to where, so a failure names the nested path, e.g. file
    // map.inner.n.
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
  // One shared instance sits behind every open, so a second open sees what the first wrote, as a
  // restart would see the file.
  auto memory = std::make_shared<MemoryPreferences>();
  return {
      {"file", [path] { return std::make_unique<JsonFilePreferences>(path); }},
      {"memory",
       [memory] {
         // Forwards the four calls to the shared instance, so each open can hand out its own
         // unique_ptr while the data outlives it.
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
  // The folders on this path are not created beforehand.
  for (const auto &store : stores(dir.filePath("config/tarnwick/preferences.json"))) {
    auto writer = store.open();
    for (const auto &c : typedCases())
      writer->setValue(c.key, c.stored);

    // The test expects a second store on the same path to see the writer's values with no flush in
    // between.
    auto reader = store.open();
    for (const auto &c : typedCases()) {
      EXPECT_TRUE(reader->contains(c.key)) << store.name << " " << c.key;
      expectSameTyped(reader->value(c.key), c.expected, store.name + " " + c.key);
    }
    // A key never set is absent and reads as an invalid QVariant.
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
    // Removing a key and setting an invalid QVariant both delete it. A QDateTime, a map holding
    // one, an unsigned value beyond qint64 and a list mixing strings and numbers are all refused,
    // and a refused value leaves the earlier value in place, as kept shows.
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
  // The fixture holds one entry of each stored type, including an infinite double and 2^53 + 1.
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
  // The value is eleven bytes, the nine-character text followed by a NUL and 0xff, so the length
  // is given explicitly to keep the NUL.
  expectSameTyped(preferences.value("Tarnwick.history"), QByteArray("[{\"p\":1}]\x00\xff", 11),
                  "data");
  expectSameTyped(preferences.value("Tarnwick.protectedApps"), QStringList{"Finder", ""}, "list");
  expectSameTyped(
      preferences.value("Tarnwick.remoteTopApps"),
      QVariantMap{{"mini: Safari", QVariant::fromValue(qint64{3})}, {"mini: Mail", 2.5}}, "map");
}

QByteArray readAll(const QString &path) {
  QFile file(path);
  // A failed open yields a marker rather than empty bytes, so a missing file never matches the
  // empty-content case.
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

QStringList asideFiles(const QString &dir) {
  // The set-aside copies of unreadable files in dir, sorted by name.
  return QDir(dir).entryList({"preferences.unreadable-*.json"}, QDir::Files, QDir::Name);
}

void writeFile(const QString &path, const QByteArray &content) {
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(content);
}

QByteArray withValues(const QByteArray &values) {
  // Wraps entries in the file's envelope: the format marker, version 1 and the values object.
  return R"({"format":"tarnwick-preferences","version":1,"values":{)" + values + "}}";
}

TEST(JsonFilePreferences, KeepsAnUnreadableFileAsideAndStartsEmpty) {
  const QByteArray good = withValues(R"("a":{"type":"bool","value":true})");
  // Each case breaks the file as a whole. Cutting nine bytes ends it mid-entry, and the others
  // fail by being empty, not JSON or not an object, or by lacking the format marker, carrying a
  // newer version, or having values that are not an object.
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
      {"values not a map", R"({"format":"tarnwick-preferences","version":1,"values":[]})"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    QTemporaryDir dir;
    const QString path = dir.filePath("preferences.json");
    writeFile(path, c.content);

    JsonFilePreferences preferences(path);
    EXPECT_FALSE(preferences.contains("a"));
    const auto problem = preferences.takeLoadProblem();
    ASSERT_TRUE(problem.has_value());
    EXPECT_EQ(preferences.takeLoadProblem(), std::nullopt); // said once

    const QStringList aside = asideFiles(dir.path());
    ASSERT_EQ(aside.size(), 1);
    // The report names the set-aside copy's path, and the copy keeps the exact original bytes.
    EXPECT_TRUE(problem->contains(dir.filePath(aside.first()))) << problem->toStdString();
    EXPECT_EQ(readAll(dir.filePath(aside.first())), c.content);

    // Later writes go to a fresh file and leave the kept one alone.
    preferences.setValue("b", 1.0);
    // The write made a new file at the path, while the set-aside copy stays byte-for-byte
    // unchanged.
    EXPECT_EQ(JsonFilePreferences(path).value("b"), QVariant(1.0));
    EXPECT_EQ(readAll(dir.filePath(aside.first())), c.content);
  }
}

// One entry that cannot be read costs only that setting: the others load,
// nothing is set aside, and the entry is written back as it was until the
// key is set again.
TEST(JsonFilePreferences, AnUnreadableEntryFallsBackAloneAndIsKept) {
  // Each entry fails in a different way: it is not a typed object, has an unknown type, gives an
  // int as a JSON number or as text with a trailing space, gives a double that is not a number,
  // holds data text that does not decode, lists a non-string, or maps to a member that is not a
  // typed entry.
  const char *badEntries[] = {
      R"("a":true)",
      R"("a":{"type":"date","value":1})",
      R"("a":{"type":"int","value":3})",
      R"("a":{"type":"int","value":"3 "})",
      R"("a":{"type":"double","value":"lots"})",
      R"("a":{"type":"data","value":"@@"})",
      R"("a":{"type":"stringList","value":["x",1]})",
      R"("a":{"type":"map","value":{"b":1}})",
  };
  for (const char *bad : badEntries) {
    SCOPED_TRACE(bad);
    QTemporaryDir dir;
    const QString path = dir.filePath("preferences.json");
    writeFile(path, withValues(QByteArray(R"("good":{"type":"string","value":"kept"},)") + bad));

    JsonFilePreferences preferences(path);
    EXPECT_EQ(preferences.takeLoadProblem(), std::nullopt);
    EXPECT_TRUE(asideFiles(dir.path()).isEmpty());
    EXPECT_EQ(preferences.value("good"), QVariant(QStringLiteral("kept")));
    EXPECT_FALSE(preferences.contains("a"));

    preferences.setValue("other", true);
    JsonFilePreferences::flush();
    // Parsing the bad entry on its own gives the JSON value the test expects to find again in the
    // saved file.
    const QJsonObject badObject =
        QJsonDocument::fromJson(withValues(bad)).object().value("values").toObject();
    const auto storedEntry = [&] {
      return QJsonDocument::fromJson(readAll(path)).object().value("values").toObject().value("a");
    };
    // A save for an unrelated key wrote the unreadable entry back unchanged; only setting a
    // itself, below, replaces it.
    EXPECT_EQ(storedEntry(), badObject.value("a"));
    EXPECT_EQ(JsonFilePreferences(path).value("other"), QVariant(true));

    preferences.setValue("a", 2.5);
    JsonFilePreferences::flush();
    EXPECT_EQ(JsonFilePreferences(path).value("a"), QVariant(2.5));
  }
}

// Only a regular file (or a link to one) is read: a FIFO would hang the
// start, a dangling link would have its target created.
TEST(JsonFilePreferences, AnythingButARegularFileIsSetAside) {
  const struct {
    const char *name;
    std::function<bool(const QString &path, const QString &dir)> plant;
    bool readable;
  } cases[] = {
      {"FIFO",
       [](const QString &path, const QString &) {
         // mkfifo makes a named pipe, which a plain read would block on until a writer appears.
         return ::mkfifo(QFile::encodeName(path).constData(), 0600) == 0;
       },
       false},
      {"dangling link",
       [](const QString &path, const QString &dir) {
         // A link whose target does not exist; the test later checks that saving never creates
         // missing.json.
         return QFile::link(dir + "/missing.json", path);
       },
       false},
      {"folder", [](const QString &path, const QString &) { return QDir().mkdir(path); }, false},
      {"link to a good file",
       [](const QString &path, const QString &dir) {
         // Writes a valid file and links the path to it; the comma operator closes the file before
         // the link is made, and this case is readable.
         QFile real(dir + "/real.json");
         return real.open(QIODevice::WriteOnly) &&
                real.write(withValues(R"("a":{"type":"bool","value":true})")) > 0 &&
                (real.close(), QFile::link(dir + "/real.json", path));
       },
       true},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    QTemporaryDir dir;
    const QString path = dir.filePath("preferences.json");
    ASSERT_TRUE(c.plant(path, dir.path()));

    JsonFilePreferences preferences(path);
    EXPECT_EQ(preferences.contains("a"), c.readable);
    EXPECT_EQ(preferences.takeLoadProblem().has_value(), !c.readable);
    // A set-aside entry that is not a regular file escapes the QDir::Files filter in asideFiles,
    // so the second listing counts it. Unreadable cases expect exactly one entry in total.
    EXPECT_EQ(asideFiles(dir.path()).size() +
                  QDir(dir.path())
                      .entryList({"preferences.unreadable-*"},
                                 QDir::System | QDir::Dirs | QDir::NoDotAndDotDot)
                      .size(),
              c.readable ? 0 : 1);
    preferences.setValue("b", true);
    JsonFilePreferences::flush();
    EXPECT_FALSE(QFile::exists(dir.filePath("missing.json")));
    EXPECT_EQ(JsonFilePreferences(path).value("b"), QVariant(true));
    if (c.readable) {
      EXPECT_TRUE(QFileInfo(path).isSymLink()); // written through the link
    }
  }
}

// A save that fails keeps the last good file, is told once with the reason,
// is tried again with the next change and told again once it works.
TEST(JsonFilePreferences, AFailedSaveKeepsTheFileAndIsToldOnce) {
  // Runs once with the scratch disk full and once with its folder read-only.
  for (const bool full : {true, false}) {
    SCOPED_TRACE(full ? "full disk" : "read-only folder");
    ScratchFileSystem disk;
    ASSERT_TRUE(disk.isValid());
    const QString path = disk.filePath("preferences.json");
    JsonFilePreferences preferences(path);
    QList<std::optional<QString>> outcomes;
    // Records each reported outcome: nullopt for a save that worked, the reason text for one that
    // failed.
    preferences.setSaveOutcomeHandler(
        [&](const std::optional<QString> &failure) { outcomes.append(failure); });
    preferences.setValue("kept", QStringLiteral("before"));
    JsonFilePreferences::flush();
    const QByteArray good = readAll(path);
    // This first successful save adds no outcome, as the later count of one, holding only the
    // failure, shows.
    ASSERT_TRUE(good.contains("before"));

    full ? disk.fill() : disk.setReadOnly(true);
    // A 4096-character value makes the new file larger than the saved one.
    preferences.setValue("kept", QString(4096, 'n'));
    JsonFilePreferences::flush();
    preferences.setValue("more", true);
    JsonFilePreferences::flush();
    // Delivers posted events so any queued outcome report reaches the handler before it is
    // counted.
    QCoreApplication::sendPostedEvents();
    full ? disk.release() : disk.setReadOnly(false);

    EXPECT_EQ(readAll(path), good);
    // Hidden files are listed too, so a leftover temporary file is caught; the .filler entry is
    // removed from the list.
    QStringList left = QDir(disk.path()).entryList(QDir::Files | QDir::Hidden);
    left.removeAll(".filler");
    EXPECT_EQ(left, QStringList{"preferences.json"}); // no half-written temporary file
    // Two failed saves give a single report.
    ASSERT_EQ(outcomes.size(), 1);
    ASSERT_TRUE(outcomes.first().has_value());
    EXPECT_FALSE(outcomes.first()->isEmpty());

    preferences.setValue("after", true);
    JsonFilePreferences::flush();
    QCoreApplication::sendPostedEvents();
    ASSERT_EQ(outcomes.size(), 2);
    EXPECT_EQ(outcomes.last(), std::nullopt);
    // The value from the failed saves was kept in memory and written with the next save.
    EXPECT_EQ(JsonFilePreferences(path).value("kept"), QVariant(QString(4096, 'n')));
  }
}

// Every change is made on the main thread, and the file holds every setting:
// with one large value, encoding the file takes long enough to freeze the
// window. A change only hands a snapshot to the writer, so it takes a small
// part of what writing the file takes (the encoding included), whatever the
// machine's speed; and the coalesced, checked write still lands whole.
TEST(JsonFilePreferences, AChangeDoesNotWaitForTheFileToBeEncoded) {
  QTemporaryDir dir;
  const QString path = dir.filePath("preferences.json");
  // A 50 MiB value makes every file write slow, while a change should stay cheap.
  const QByteArray large(50 * 1024 * 1024, 'x');
  JsonFilePreferences preferences(path);
  QElapsedTimer timer;
  timer.start();
  preferences.setValue("large", large);
  // The first change, the one with the large value, also counts toward the slowest change.
  qint64 slowestChange = timer.nsecsElapsed();
  JsonFilePreferences::flush();

  qint64 quickestWrite = std::numeric_limits<qint64>::max();
  for (int change = 1; change <= 2; ++change) {
    timer.start();
    preferences.setValue("small", change);
    slowestChange = std::max(slowestChange, timer.nsecsElapsed());
    timer.start();
    JsonFilePreferences::flush();
    quickestWrite = std::min(quickestWrite, timer.nsecsElapsed());
  }
  // Each change must take under a tenth of the quickest flush.
  EXPECT_LT(slowestChange * 10, quickestWrite)
      << "slowest change " << slowestChange / 1000000 << " ms, quickest write "
      << quickestWrite / 1000000 << " ms";

  JsonFilePreferences reopened(path);
  // An int set through setValue reads back as qint64.
  EXPECT_EQ(reopened.value("small"), QVariant::fromValue(qint64{2}));
  EXPECT_EQ(reopened.value("large").toByteArray().size(), large.size());
}

TEST(JsonFilePreferences, NeverOverwritesAnEarlierUnreadableFile) {
  QTemporaryDir dir;
  const QString path = dir.filePath("preferences.json");
  // Two runs each meet an unreadable file, so the second copy must get a new name instead of
  // replacing the first.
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
  // Sorted because set-aside names need not sort in the order they were written.
  contents.sort();
  EXPECT_EQ(contents, (QStringList{"first {", "second {"}));
}

TEST(JsonFilePreferences, AMissingFileIsAQuietFirstRun) {
  QTemporaryDir dir;
  // Neither folder on this path exists yet.
  JsonFilePreferences preferences(dir.filePath("new/tarnwick/preferences.json"));
  EXPECT_EQ(preferences.takeLoadProblem(), std::nullopt);
  EXPECT_FALSE(preferences.contains("Tarnwick.warningThreshold"));
  EXPECT_FALSE(QFile::exists(preferences.filePath())); // reading writes nothing
  preferences.setValue("Tarnwick.warningThreshold", 70.0);
  JsonFilePreferences::flush();
  // The flush creates the missing folders and the file.
  EXPECT_TRUE(QFile::exists(preferences.filePath()));
}

TEST(JsonFilePreferences, LivesInTheXdgConfigFolder) {
  // The variable is saved here and restored after the loop, so later tests see the environment
  // unchanged.
  const QByteArray saved = qgetenv("XDG_CONFIG_HOME");
  const bool wasSet = qEnvironmentVariableIsSet("XDG_CONFIG_HOME");
  const QString fallback = QDir::homePath() + "/.config/tarnwick/preferences.json";
  // Only an absolute XDG_CONFIG_HOME is used; unset, empty or relative values fall back to .config
  // under the home folder.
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

// A home whose name is not valid UTF-8 would decode to another folder, beside
// it: no settings file is made there, and the refusal is told once.
TEST(JsonFilePreferences, AConfigFolderNamedInNoValidTextGetsNoFileBesideIt) {
  // The home name, or the config name under a valid home, ends in a byte that is not valid UTF-8.
  const struct {
    const char *name;
    const char *home;   // below the temporary root
    const char *config; // below the root; nullptr: unset
  } cases[] = {
      {"home", "home\xff", nullptr},
      {"XDG_CONFIG_HOME", "home", "cfg\xe9"},
  };
  const QByteArray savedHome = qgetenv("HOME");
  const QByteArray savedConfig = qgetenv("XDG_CONFIG_HOME");
  const bool hadConfig = qEnvironmentVariableIsSet("XDG_CONFIG_HOME");
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    QTemporaryDir root;
    const QByteArray base = QFile::encodeName(root.path()) + '/';
    // Paths are built as raw bytes, since a QString decoded from them would not keep these names
    // unchanged.
    ASSERT_EQ(::mkdir(base + c.home, 0700), 0);
    qputenv("HOME", base + c.home);
    if (c.config)
      qputenv("XDG_CONFIG_HOME", base + c.config);
    else
      qunsetenv("XDG_CONFIG_HOME");

    JsonFilePreferences preferences(JsonFilePreferences::defaultFilePath());
    EXPECT_EQ(preferences.takeLoadProblem(),
              QStringLiteral("The settings folder's path (from HOME or XDG_CONFIG_HOME) is not "
                             "valid UTF-8 text, so default settings are in use and changes will "
                             "not be saved."));
    EXPECT_EQ(preferences.takeLoadProblem(), std::nullopt);
    preferences.setValue("warningThreshold", 70.5);
    JsonFilePreferences::flush();
    // The value stays readable for this run even though nothing is written.
    EXPECT_EQ(preferences.value("warningThreshold"), 70.5); // kept while running
    // By the kernel's names: a name beside the home decodes to the same text.
    QList<QByteArray> made;
    // Lists the root by raw names, skipping dot entries, and expects to find only the home folder
    // made above.
    if (DIR *folder = ::opendir(base.constData())) {
      while (const dirent *entry = ::readdir(folder))
        if (entry->d_name[0] != '.') made.append(entry->d_name);
      ::closedir(folder);
    }
    EXPECT_EQ(made, QList<QByteArray>{c.home});
    ::rmdir(base + c.home);
  }
  qputenv("HOME", savedHome);
  if (hadConfig)
    qputenv("XDG_CONFIG_HOME", savedConfig);
  else
    qunsetenv("XDG_CONFIG_HOME");
}

TEST(MemoryPreferences, RecordsEveryWriteInOrder) {
  // A seeded int comes back as qint64, as it does from the file store.
  MemoryPreferences preferences({{"seeded", 1}});
  EXPECT_EQ(preferences.value("seeded").metaType().id(), QMetaType::LongLong);
  EXPECT_TRUE(preferences.writtenKeys().isEmpty()); // seeding is not a write
  preferences.setValue("a", true);
  preferences.remove("seeded");
  preferences.setValue("a", false);
  // A removal counts as a write of its key, and repeated keys are kept in order.
  EXPECT_EQ(preferences.writtenKeys(), (QStringList{"a", "seeded", "a"}));
}

} // namespace
