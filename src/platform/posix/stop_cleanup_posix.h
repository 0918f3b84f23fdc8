#pragma once
// The files a run has written beside its bulletins, removed when a stop signal
// (SIGINT, SIGTERM, SIGHUP, SIGQUIT) ends the run before they are put in place, and the
// bulletins written in place whose room is reserved, cut back to their old lengths.
//
// The names live in a fixed table that the signal handler reads without
// allocating or locking: it unlinks each, then ends the process by the
// signal's default action, so the run still ends as the signal asks. A signal
// the process was started ignoring stays ignored.

#include <string>

namespace ranklist::platform {

// Notes `path` (absolute) as written beside; installs the handlers on first use. A name
// that does not fit the table is simply not removed by a signal.
void rememberBeside(const std::string& path);

// `path` is put in place or removed: a signal no longer removes it.
void forgetBeside(const std::string& path);

// Notes the open file `fd`, written in place, as reserved beyond its old `length`: a signal
// cuts it back to that length, so a stopped run leaves no tail of its reservation.
void rememberReserved(int fd, long long length);

// The file `fd` holds its new text, or is cut back already: a signal leaves it alone.
void forgetReserved(int fd);

}  // namespace ranklist::platform
