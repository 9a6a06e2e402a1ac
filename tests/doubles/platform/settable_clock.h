/*
 * A manual clock: set moves only the wall reading, possibly backwards, while advance moves the
 * wall and monotonic readings together, so set never makes monotonic time jump.
 */
#pragma once

#include "platform/clock.h"

// The test double: time moves only when told.
class SettableClock final : public Clock {
public:
  explicit SettableClock(double start = 700000000.0) : current_(start), monotonic_(1000.0) {}
  double now() const override { return current_; }
  double monotonicSeconds() const override { return monotonic_; }
  void set(double referenceSeconds) { current_ = referenceSeconds; }
  void advance(double seconds) {
    current_ += seconds;
    monotonic_ += seconds;
  }

private:
  double current_;
  double monotonic_;
};
