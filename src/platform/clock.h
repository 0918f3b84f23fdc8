#pragma once
// The system date, behind an interface so tests can fix it.

namespace ranklist::platform {

struct Date {
  int year = 1980;
  int month = 1;
  int day = 1;
};

// A moment in local time, with the local time's offset from UTC.
struct LocalTime {
  Date date;
  int hour = 0;
  int minute = 0;
  int second = 0;
  int offsetMinutes = 0;  // east of UTC positive, as in "+01:00"
};

class Clock {
 public:
  virtual ~Clock() = default;
  virtual Date today() = 0;     // the local date, read anew on every call
  virtual LocalTime now() = 0;  // the local date and time, read anew on every call
};

}  // namespace ranklist::platform
