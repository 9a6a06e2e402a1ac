#pragma once

#include "platform/preferences.h"

#include <QJsonObject>
#include <QVariantMap>
#include <chrono>
#include <memory>
#include <optional>

class QObject;

// The user's settings in one JSON file, each value tagged with its type so a
// flag, an integer, a double, a text, data, a text list and a map all come
// back as what they were. The file is read once, when the store is created,
// and rewritten atomically by a background writer, so a save never stalls the
// window. Changes made close together are written once, within writeDelay of
// the first. Main thread only.
//
// One entry that cannot be read (an unknown type, a bad number) reads as
// absent, so only that setting falls back to its default; the entry itself is
// written back unchanged until the key is set again. A file that cannot be
// used as a whole (not a regular file, not JSON, another format) is never
// overwritten: it is moved aside as "<name>.unreadable-<UTC time>.<suffix>"
// next to it and the store starts empty. When even that fails, changes are
// kept in memory only.
class JsonFilePreferences final : public Preferences {
public:
  // An empty path (a folder whose name is no valid text) keeps the settings
  // in memory only and says so once.
  explicit JsonFilePreferences(QString filePath);
  // Waits for the pending writes, so nothing set is lost at exit.
  ~JsonFilePreferences() override;

  // $XDG_CONFIG_HOME/tarnwick/preferences.json, or ~/.config/... when that
  // variable is unset or not an absolute path. Empty when the folder's name
  // is not valid UTF-8: as text it would name another folder, outside the
  // home folder.
  static QString defaultFilePath();

  QVariant value(const QString &key) const override;
  // An invalid QVariant removes the key; a value of a type the file cannot
  // keep is refused with a warning and changes nothing.
  void setValue(const QString &key, const QVariant &value) override;
  void remove(const QString &key) override;
  bool contains(const QString &key) const override;

  void setSaveOutcomeHandler(SaveOutcomeHandler handler) override;

  static constexpr std::chrono::milliseconds writeDelay{500};

  const QString &filePath() const { return path_; }
  // Blocks until every change made so far is on disk.
  static void flush();
  // A sentence for the activity log when the file could not be used at
  // start-up; given once, then nothing.
  std::optional<QString> takeLoadProblem();

private:
  void load();
  void setAside(const QString &reason);
  void save();
  void takeSaveOutcome(const std::optional<QString> &failure);

  QString path_;
  QVariantMap values_;
  // Entries that could not be read, kept to be written back as they were.
  QJsonObject unreadEntries_;
  SaveOutcomeHandler saveOutcomeHandler_;
  std::optional<QString> lastSaveFailure_;
  // Receives the writer's outcomes on the main thread; deleted only after the
  // writer has finished with this file.
  std::unique_ptr<QObject> outcomeReceiver_;
  std::optional<QString> loadProblem_;
  bool writable_ = true;
};
