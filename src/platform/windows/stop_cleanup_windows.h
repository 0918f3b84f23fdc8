#pragma once
// What a run ended by Ctrl-C, Ctrl-Break or its console's closing must not leave: the files it
// wrote beside its bulletins, and a bulletin written in place that was grown for its new text
// but not yet written (it gets its old length back). A console handler does it on the thread
// Windows starts for the event, then ends the process with STATUS_CONTROL_C_EXIT, as Windows
// ends a stopped program (never 0: a stopped run must not look like a complete one).
//
// Unlike a signal handler, that handler runs beside the run's own thread: the notes are kept
// under a lock, and a write in place (HostFiles::overwrite, the fallback of putInPlace) holds
// another for its whole length. The handler takes both and never gives them back, so a
// bulletin written in place is either untouched or written whole when the process ends.

#include <windows.h>

#include <cstdint>
#include <string>

namespace ranklist::platform {

// Notes the file `path` as written beside; installs the handler on first use.
void rememberBeside(const std::wstring& path);
// `path` is put in place or removed: a stop no longer removes it.
void forgetBeside(const std::wstring& path);

// Notes that `file` was grown from `oldLength` to make room for its new text.
void rememberGrown(HANDLE file, std::uint64_t oldLength);
// `file`'s new text is written, or it is let go of: its old length when it was grown, else -1.
std::int64_t forgetGrown(HANDLE file);

// Held while a bulletin is written in place: a stop waits for the write to end.
class InPlaceWrite {
 public:
  InPlaceWrite();
  ~InPlaceWrite();
  InPlaceWrite(const InPlaceWrite&) = delete;
  InPlaceWrite& operator=(const InPlaceWrite&) = delete;
};

// What the handler does before the process ends: every file noted beside removed, every
// grown file cut back, and the notes emptied. For tests, which go on running after it.
void cleanUpForStop();

}  // namespace ranklist::platform
