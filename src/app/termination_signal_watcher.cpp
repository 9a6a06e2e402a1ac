/*
 * Turns the four watched signals into bytes on a socket pair: the handler writes each signal's
 * number to one end, and a socket notifier on the other end reads them back in the Qt event loop
 * and emits terminationRequested. The constructor installs the handlers and the destructor
 * restores the earlier ones; listen() must run once an application object exists.
 */
#include "app/termination_signal_watcher.h"

#include <QCoreApplication>
#include <QSocketNotifier>
#include <array>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

constexpr std::array<int, 4> kWatchedSignals{SIGTERM, SIGINT, SIGHUP, SIGQUIT};

// [0] is written by the handler, [1] read by the notifier.
int signalPipe[2] = {-1, -1};
struct sigaction previousActions[kWatchedSignals.size()];

extern "C" void onTerminationSignal(int signalNumber) {
  // The interrupted code may be reading errno, and write() can change it.
  const int savedErrno = errno;
  const unsigned char byte = static_cast<unsigned char>(signalNumber);
  // Only async-signal-safe calls here; a full pipe just drops a repeat.
  [[maybe_unused]] const ssize_t written = ::write(signalPipe[0], &byte, 1);
  errno = savedErrno;
}

} // namespace

TerminationSignalWatcher::TerminationSignalWatcher(QObject *parent) : QObject(parent) {
  // Both ends are non-blocking: a full buffer makes the handler's write fail instead of blocking
  // inside the handler, and readPending's loop stops once nothing is left to read.
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, signalPipe) != 0) return;
  if (QCoreApplication::instance()) listen();

  struct sigaction action {};
  action.sa_handler = onTerminationSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  watching_ = true;
  for (std::size_t i = 0; i < kWatchedSignals.size(); ++i)
    if (::sigaction(kWatchedSignals[i], &action, &previousActions[i]) != 0) watching_ = false;
}

TerminationSignalWatcher::~TerminationSignalWatcher() {
  if (signalPipe[0] < 0) return;
  // The old handlers go back before the ends are closed, so no handler can write to a closed
  // descriptor.
  for (std::size_t i = 0; i < kWatchedSignals.size(); ++i)
    ::sigaction(kWatchedSignals[i], &previousActions[i], nullptr);
  delete notifier_;
  ::close(signalPipe[0]);
  ::close(signalPipe[1]);
  signalPipe[0] = signalPipe[1] = -1;
}

void TerminationSignalWatcher::listen() {
  if (notifier_ || signalPipe[1] < 0) return;
  notifier_ = new QSocketNotifier(signalPipe[1], QSocketNotifier::Read, this);
  connect(notifier_, &QSocketNotifier::activated, this, &TerminationSignalWatcher::readPending);
}

void TerminationSignalWatcher::readPending() {
  unsigned char byte = 0;
  while (::read(signalPipe[1], &byte, 1) == 1) {
    requested_ = true;
    emit terminationRequested(byte);
  }
}
