#pragma once

// A home folder in a temporary root, set as HOME by its bytes for the life of
// the object, with the XDG base variables naming folders in the same root (or
// unset), so a test can give them names that are not valid UTF-8 and then
// look, by the kernel's names, at what was made beside them.

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QTemporaryDir>
#include <cstring>
#include <dirent.h>
#include <ftw.h>
#include <functional>
#include <optional>
#include <sys/stat.h>
#include <utility>

class HomeByBytes {
public:
  // Names inside the root; a variable given no name is unset. Only the home
  // folder is made.
  explicit HomeByBytes(const QByteArray &home, const QByteArray &configHome = {},
                       const QByteArray &dataHome = {}, const QByteArray &cacheHome = {}) {
    root_ = QFile::encodeName(dir_.path());
    home_ = root_ + '/' + home;
    valid_ = dir_.isValid() && ::mkdir(home_.constData(), 0700) == 0;
    const std::pair<const char *, QByteArray> values[] = {{"HOME", home},
                                                          {"XDG_CONFIG_HOME", configHome},
                                                          {"XDG_DATA_HOME", dataHome},
                                                          {"XDG_CACHE_HOME", cacheHome}};
    for (const auto &[name, value] : values) {
      saved_.append(
          {name, qEnvironmentVariableIsSet(name) ? std::optional(qgetenv(name)) : std::nullopt});
      if (value.isEmpty())
        qunsetenv(name);
      else
        qputenv(name, root_ + '/' + value);
    }
  }
  ~HomeByBytes() {
    for (const auto &[name, value] : saved_) {
      if (value)
        qputenv(name, *value);
      else
        qunsetenv(name);
    }
    // QTemporaryDir removes by text names, which cannot reach these.
    ::nftw(
        root_.constData(),
        [](const char *path, const struct stat *, int, struct FTW *) { return ::remove(path); }, 16,
        FTW_DEPTH | FTW_PHYS);
  }
  HomeByBytes(const HomeByBytes &) = delete;
  HomeByBytes &operator=(const HomeByBytes &) = delete;

  bool isValid() const { return valid_; }
  QByteArray home() const { return home_; }

  // The names in the root folder.
  QList<QByteArray> besideTheHome() const { return entries(root_, false); }
  // Every path below the home folder, relative to it.
  QList<QByteArray> inTheHome() const { return entries(home_, true); }

private:
  static QList<QByteArray> entries(const QByteArray &folder, bool deep) {
    QList<QByteArray> names;
    const std::function<void(const QByteArray &)> walk = [&](const QByteArray &below) {
      DIR *listing = ::opendir((folder + below).constData());
      if (!listing) return;
      while (const dirent *entry = ::readdir(listing)) {
        if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0) continue;
        const QByteArray path = below + '/' + entry->d_name;
        names.append(deep ? path.mid(1) : QByteArray(entry->d_name));
        if (deep && entry->d_type == DT_DIR) walk(path);
      }
      ::closedir(listing);
    };
    walk({});
    return names;
  }

  QTemporaryDir dir_;
  QByteArray root_;
  QByteArray home_;
  bool valid_ = false;
  QList<std::pair<const char *, std::optional<QByteArray>>> saved_;
};
