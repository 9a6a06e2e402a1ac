#pragma once

// Wall time as seconds since 2001-01-01 UTC (the program's date unit) and a
// monotonic reading for spacings and deadlines.
class Clock {
public:
  virtual ~Clock() = default;
  virtual double now() const = 0;
  virtual double monotonicSeconds() const = 0;
};

class SystemClock final : public Clock {
public:
  double now() const override;
  double monotonicSeconds() const override;
};
