#pragma once
// The system date, behind an interface so tests can fix it.

#include <memory>

namespace ranklist::platform {

struct Date {
  int year = 1980;
  int month = 1;
  int day = 1;
};

class Clock {
 public:
  virtual ~Clock() = default;
  virtual Date today() = 0;  // the local date, read anew on every call
};

// A clock that always gives the same date.
class FixedClock : public Clock {
 public:
  explicit FixedClock(Date date) : date_(date) {}
  Date today() override { return date_; }

 private:
  Date date_;
};

std::unique_ptr<Clock> makeSystemClock();

}  // namespace ranklist::platform
