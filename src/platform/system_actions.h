#pragma once

#include <QString>
#include <memory>

// What one attempt to drop the file caches gave.
struct CachePurgeResult {
  bool started = false;     // false when the host offers no way to purge at all
  bool succeeded = false;   // the caches were dropped
  QString errorDescription; // why it could not start, or why it was refused
};

// The host actions that change the whole system rather than run one
// allowlisted child: asking an application by name to quit, and purging the
// file caches. The caller tests the allowlist first; these only act. Both
// block, and are safe to call from any thread.
class SystemActions {
public:
  virtual ~SystemActions() = default;
  // Whether the application accepted the request to quit within the deadline.
  virtual bool gracefulQuit(const QString &appName, double deadlineSeconds) = 0;
  virtual CachePurgeResult purgeCaches() = 0;
};

// Linux: no scripting host can ask an application by name to quit, so the
// graceful quit always declines and callers fall back to signals. The purge
// flushes dirty pages with sync() and then drops the clean page cache through
// the kernel's drop_caches switch, which only root may write.
class LinuxSystemActions final : public SystemActions {
public:
  explicit LinuxSystemActions(QString dropCachesPath = QStringLiteral("/proc/sys/vm/drop_caches"));

  bool gracefulQuit(const QString &appName, double deadlineSeconds) override;
  CachePurgeResult purgeCaches() override;

private:
  QString dropCachesPath_;
};

// The actions of the host this program runs on.
std::shared_ptr<SystemActions> makeHostSystemActions();
