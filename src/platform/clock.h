#pragma once
// The system date, behind an interface so tests can fix it.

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

}  // namespace ranklist::platform
