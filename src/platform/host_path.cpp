#include "platform/host_path.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <optional>
#include <vector>

namespace ranklist::platform {

namespace {

std::string joinPath(const std::string& directory, const std::string& name) {
  if (directory.empty() || directory.back() == '/') return directory + name;
  return directory + "/" + name;
}

std::string parentOf(const std::string& directory) {
  std::size_t slash = directory.find_last_of('/');
  if (slash == std::string::npos || slash == 0) return "/";
  return directory.substr(0, slash);
}

bool isDirectory(const std::string& path) {
  struct stat info;
  return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool existsOnHost(const std::string& path) {
  struct stat info;
  return ::lstat(path.c_str(), &info) == 0;
}

// The entry of `directory` that stands for a component, or nothing.
// `needDirectory` limits the choice to directories (for inner components).
std::optional<std::string> findEntry(const std::string& directory, const std::string& written,
                                     const std::string& canonical, bool needDirectory,
                                     Location location) {
  auto acceptable = [&](const std::string& name) {
    return !needDirectory || isDirectory(joinPath(directory, name));
  };
  DIR* listing = ::opendir(directory.c_str());
  if (listing == nullptr) {
    if (errno == ENOENT || errno == ENOTDIR) throw RunFailure(FailureCode::kPathNotFound, location);
    // A folder we may search but not list: try the two likely spellings.
    for (const std::string& name : {written, canonical}) {
      if (existsOnHost(joinPath(directory, name)) && acceptable(name)) return name;
    }
    return std::nullopt;
  }
  std::vector<std::string> matches;
  while (const dirent* entry = ::readdir(listing)) {
    std::string name = entry->d_name;
    if (name == "." || name == "..") continue;
    std::optional<std::string> form = canonicalName(name);
    if (form && *form == canonical && acceptable(name)) matches.push_back(std::move(name));
  }
  ::closedir(listing);
  if (matches.empty()) return std::nullopt;
  for (const std::string& preferred : {written, canonical}) {
    if (std::find(matches.begin(), matches.end(), preferred) != matches.end()) return preferred;
  }
  return *std::min_element(matches.begin(), matches.end());
}

}  // namespace

std::string absoluteDirectory(const std::string& directory) {
  char resolved[PATH_MAX];
  if (::realpath(directory.c_str(), resolved) != nullptr) return resolved;
  return directory;
}

HostFile resolveHostPath(const PathForm& form, const std::string& currentDirectory,
                         Location location) {
  std::string directory = form.absolute ? std::string("/") : currentDirectory;
  for (int step = 0; step < form.parentSteps; ++step) directory = parentOf(directory);

  HostFile file;
  if (form.canonical.empty()) {
    file.path = directory;
  } else {
    std::size_t last = form.canonical.size() - 1;
    for (std::size_t i = 0; i <= last; ++i) {
      std::optional<std::string> entry =
          findEntry(directory, form.written[i], form.canonical[i], i < last, location);
      if (!entry) {
        if (i < last) throw RunFailure(FailureCode::kPathNotFound, location);
        entry = form.canonical[i];
      }
      directory = joinPath(directory, *entry);
    }
    file.path = directory;
  }
  struct stat info;
  if (::stat(file.path.c_str(), &info) == 0) {
    file.exists = true;
    file.device = static_cast<std::uint64_t>(info.st_dev);
    file.inode = static_cast<std::uint64_t>(info.st_ino);
  }
  return file;
}

HostFile resolveHostPath(std::string_view path, const std::string& currentDirectory,
                         Location location) {
  return resolveHostPath(toPathForm(path, location), currentDirectory, location);
}

bool sameHostFile(const HostFile& a, const HostFile& b) {
  if (a.path == b.path) return true;
  return a.exists && b.exists && a.device == b.device && a.inode == b.inode;
}

}  // namespace ranklist::platform
