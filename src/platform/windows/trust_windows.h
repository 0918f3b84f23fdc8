#pragma once
// The trust rule on Windows (HostFiles::trusted), read from security descriptors: a folder
// "others may write" where its access list lets anyone but its owner, the runner and the
// system's own accounts add or remove entries in it; an entry's owner is its owner SID, and a
// reparse point (symbolic link or junction) is judged by its own, not by its target's.

#include <string>

namespace ranklist::platform {

// Whether the entry `path` ("/" or "\" between names) may be used: always, in a folder
// that others may not write; there, a reparse point (with `everyEntry`, any entry) only when
// it belongs to the runner (the token's user or its default owner of new files) or to the
// folder's owner. A missing entry, a volume without owners (FAT) and a host without the
// security calls are trusted.
bool trustedOnWindows(const std::wstring& path, bool everyEntry);

}  // namespace ranklist::platform
