#pragma once

#include <QElapsedTimer>
#include <QFile>
#include <QTimer>
#include <unistd.h>
#if defined(__SANITIZE_ADDRESS__)
// From the AddressSanitizer runtime the sanitized build links.
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#endif

// Measures how long the main thread's event loop went without a turn while
// it ran: a window paints only on such turns, so the longest gap is how long
// it would have looked frozen. Also keeps the largest resident memory seen
// on a turn.
class EventLoopTurns {
public:
  EventLoopTurns() {
    clock_.start();
    timer_.setTimerType(Qt::PreciseTimer);
    timer_.setInterval(5);
    QObject::connect(&timer_, &QTimer::timeout, [this] { turn(); });
    timer_.start();
  }
  // The longest stretch, in milliseconds, between two turns so far.
  qint64 longestGap() {
    turn();
    return longest_;
  }
  qint64 peakHeldBytes() {
    turn();
    return peakHeld_;
  }
  // The memory the process holds: its resident pages, or under
  // AddressSanitizer (whose quarantine keeps freed blocks resident) the
  // bytes allocated and not yet freed.
  static qint64 heldBytes() {
#if defined(__SANITIZE_ADDRESS__)
    return static_cast<qint64>(__sanitizer_get_current_allocated_bytes());
#endif
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly)) return 0;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.size() > 1 ? fields[1].toLongLong() * sysconf(_SC_PAGESIZE) : 0;
  }

private:
  void turn() {
    const qint64 now = clock_.elapsed();
    longest_ = std::max(longest_, now - last_);
    last_ = now;
    peakHeld_ = std::max(peakHeld_, heldBytes());
  }
  QElapsedTimer clock_;
  QTimer timer_;
  qint64 last_ = 0;
  qint64 longest_ = 0;
  qint64 peakHeld_ = 0;
};
