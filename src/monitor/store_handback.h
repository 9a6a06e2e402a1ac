#pragma once

// What a background job holds in place of the store. It carries the quit
// signal a job reads between its steps (files, blocks, hosts, a wait's
// slices), and hands a result back to the store's thread while the store
// lives. The store ends it first thing at quit, so a job stops at its next
// step, what it would still hand back is dropped, and a worker that outlives
// the bounded wait at quit never reaches the destroyed store.

#include <QMutex>
#include <atomic>
#include <functional>

class SystemMonitor;

class StoreHandback {
public:
  explicit StoreHandback(SystemMonitor *store) : store_(store) {}
  StoreHandback(const StoreHandback &) = delete;
  StoreHandback &operator=(const StoreHandback &) = delete;

  // Set once at quit; lives as long as the job holds the handback.
  const std::atomic<bool> *stopRequested() const { return &stopped_; }
  bool stopped() const { return stopped_.load(); }

  // Runs `apply` on the store's thread, with the store, unless the store has
  // begun to go by then. Any thread.
  void post(std::function<void(SystemMonitor &)> apply);

  // Tells every job to stop and drops all they hand back from now on. Main
  // thread, before the store waits for its workers.
  void end();

private:
  std::atomic<bool> stopped_{false};
  QMutex mutex_;
  SystemMonitor *store_;
};
