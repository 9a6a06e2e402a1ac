/*
 * Reads the system clock in seconds, shifted from the Unix epoch to the 2001 base, and reads the
 * steady clock separately.
 */
#include "platform/clock.h"

#include <chrono>

double SystemClock::now() const {
  using namespace std::chrono;
  const double unix = duration<double>(system_clock::now().time_since_epoch()).count();
  return unix - 978307200.0;
}

double SystemClock::monotonicSeconds() const {
  using namespace std::chrono;
  return duration<double>(steady_clock::now().time_since_epoch()).count();
}
