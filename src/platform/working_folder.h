#pragma once
// The process's current folder, which every relative path of the run starts from.

#include <optional>
#include <string>

namespace ranklist::platform {

// Makes the host folder `path` (a host path, as given on the command line) the process's
// current folder. Nothing when it did; otherwise the host's reason, in its own words
// ("No such file or directory").
std::optional<std::string> enterFolder(const std::string& path);

// A run started by root acts as the owner of its current folder: where the real and effective
// user is root and the folder belongs to another user, the process takes that user's
// identity for good (its user, primary group and supplementary groups from the host's user
// database; without an entry there, the folder's group alone), before any file is opened,
// and every command it starts inherits it. Nothing when that is done or not needed (not
// root, a folder of root's, a host without owners); otherwise the owner, as the host names
// him ("user bbs (uid 1000)"), whose identity could not be taken.
std::optional<std::string> actAsFolderOwner();

// A host path (as the file lookup joins it, with "/") as the host's own tools write it, for
// the texts a sysop reads.
std::string hostPathText(const std::string& path);

}  // namespace ranklist::platform
