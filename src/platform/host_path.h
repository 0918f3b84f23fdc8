#pragma once
// Finds a name-form path on the host file system, whose names may be long
// and whose letter case matters.
//
// Each component is matched against the entries of its directory without
// regard to letter case: an entry matches when its name, with a-z taken as
// A-Z, equals the component's canonical form ("users" on disk matches
// "USERS"). Nothing else is folded or cut: "userfile.data" on disk is never
// "USERFILE.DAT". Among several matches the entry named exactly as written
// wins, then the one named exactly in the canonical form, then the first in
// byte order. A last component that matches nothing names a new file under
// its canonical (upper-case) name.

#include <cstdint>
#include <string>

#include "platform/host_files.h"
#include "platform/path_form.h"
#include "runtime/failure.h"

namespace ranklist::platform {

// Where a path resolved to: its host path, and the identity (volume and index) of the file
// there when one exists. The host's file calls are HostFiles (platform/host_files.h).
struct ResolvedFile {
  std::string path;  // absolute host path
  bool exists = false;
  std::uint64_t volume = 0;  // the identity of the file a link leads to, when it exists
  std::uint64_t index = 0;
};

// Takes the identity of the file at `file.path` as the host has it now.
void takeIdentity(HostFiles& host, ResolvedFile& file);

// What a lookup met on its way, for a sysop's diagnosis when it fails.
struct PathTrace {
  std::string missingFolder;  // the host path of the folder that does not exist
  std::string refusedLink;    // the host path of a link the run may not follow (trust rule)
  std::string refusedFile;    // another entry (a file, a folder) the run may not use (trust rule)
  std::string refusedOwner;   // whose the refused entry is, as the host says; may be empty
  bool refusedIsTheFile = false;  // the refused entry is the file itself, not one on its way
};

// Notes in `trace` that the entry `path` is refused by the trust rule: as a link or as
// another entry, with its owner; `theFile` when it is the file looked for itself.
void noteRefused(HostFiles& host, const std::string& path, bool theFile, PathTrace& trace);

// Finds `form` below `currentDirectory` (absolute) through the host's folder
// listings. Throws RunFailure "Path not found" when a directory of the path
// does not exist (noting its host path in `trace`, when one is given), and "Path/File
// access error" when an entry on the way (the final name included) is one the trust rule
// refuses (HostFiles::trusted, asked in each folder; noted in `trace` likewise). Entries
// the rule refuses are passed over when the letter-case rule chooses among names; only a
// refused entry of the very name written, or of its canonical form, stops the lookup.
ResolvedFile resolveHostPath(HostFiles& host, const PathForm& form,
                             const std::string& currentDirectory, Location location,
                             PathTrace* trace = nullptr);

// The path form followed by the host lookup.
ResolvedFile resolveHostPath(HostFiles& host, std::string_view path,
                             const std::string& currentDirectory, Location location,
                             PathTrace* trace = nullptr);

// Two paths name the same file when their host paths are equal, or when both
// exist and share their identity (device and inode on POSIX).
bool sameResolvedFile(const ResolvedFile& a, const ResolvedFile& b);

}  // namespace ranklist::platform
