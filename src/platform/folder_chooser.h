#pragma once

#include <QString>
#include <functional>
#include <optional>

// Lets the user pick one folder. The answer comes later, through `done`, on
// the caller's thread: the chosen folder's absolute path, or nothing when the
// user cancelled. Never blocks the caller. The windowed implementation lives
// with the windows; the store only sees this.
class FolderChooser {
public:
  virtual ~FolderChooser() = default;
  virtual void chooseFolder(const QString &title, const QString &acceptLabel,
                            std::function<void(std::optional<QString>)> done) = 0;
};
