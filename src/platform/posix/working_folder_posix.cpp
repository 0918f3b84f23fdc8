#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "platform/working_folder.h"

namespace ranklist::platform {

std::optional<std::string> enterFolder(const std::string& path) {
  if (::chdir(path.c_str()) == 0) return std::nullopt;
  return std::string(std::strerror(errno));
}

std::optional<std::string> actAsFolderOwner() {
  if (::getuid() != 0 || ::geteuid() != 0) return std::nullopt;
  struct stat folder;
  if (::stat(".", &folder) != 0 || folder.st_uid == 0) return std::nullopt;
  const uid_t uid = folder.st_uid;
  std::string owner = "uid " + std::to_string(uid);
  gid_t group = folder.st_gid;
  std::vector<gid_t> groups;
  struct passwd entry;
  struct passwd* known = nullptr;
  std::vector<char> text(16384);
  if (::getpwuid_r(uid, &entry, text.data(), text.size(), &known) == 0 && known != nullptr) {
    owner = std::string("user ") + known->pw_name + " (" + owner + ")";
    group = known->pw_gid;
    int count = 64;
    groups.resize(static_cast<std::size_t>(count));
    if (::getgrouplist(known->pw_name, group, groups.data(), &count) < 0) {
      groups.resize(static_cast<std::size_t>(count));
      if (::getgrouplist(known->pw_name, group, groups.data(), &count) < 0) return owner;
    }
    groups.resize(static_cast<std::size_t>(count));
  } else {
    groups = {group};
  }
  // Groups first, then the group, then the user: once the user is changed, root's right to
  // change the rest is gone. setuid as root changes the real, effective and saved user, so
  // there is no way back, which is checked.
  if (::setgroups(groups.size(), groups.data()) != 0 || ::setgid(group) != 0 ||
      ::setuid(uid) != 0 || ::geteuid() != uid || ::setuid(0) == 0) {
    return owner;
  }
  return std::nullopt;
}

std::string hostPathText(const std::string& path) { return path; }

}  // namespace ranklist::platform
