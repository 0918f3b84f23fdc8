#include "platform/host_path.h"

#include <algorithm>
#include <optional>
#include <vector>

#include "platform/letter_case.h"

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

// The entry of `directory` that stands for a component, or nothing.
// `needDirectory` limits the choice to directories (for inner components).
std::optional<std::string> findEntry(HostFiles& host, const std::string& directory,
                                     const std::string& written, const std::string& canonical,
                                     bool needDirectory, Location location) {
  auto acceptable = [&](const std::string& name) {
    return !needDirectory || host.entry(joinPath(directory, name)).folder;
  };
  std::optional<std::vector<std::string>> names = host.listFolder(directory, location);
  if (!names) {
    // A folder we may search but not list: try the two likely spellings.
    for (const std::string& name : {written, canonical}) {
      if (host.entry(joinPath(directory, name)).named && acceptable(name)) return name;
    }
    return std::nullopt;
  }
  std::vector<std::string> matches;
  // An entry stands for the component when its name, with a-z taken as A-Z, is the
  // canonical form; nothing else is folded or cut, so "userfile.data" is never "USERFILE.DAT".
  // One the trust rule refuses (planted by another user in a folder others may write) is
  // passed over, so it cannot win over the sysop's own by its spelling.
  std::optional<std::string> refusedOfThisName;
  for (std::string& name : *names) {
    if (!equalIgnoringCase(name, canonical) || !acceptable(name)) continue;
    if (host.trusted(joinPath(directory, name))) {
      matches.push_back(std::move(name));
    } else if (name == written || name == canonical) {
      refusedOfThisName = name;
    }
  }
  // None of its own: a refused entry that holds the very name is what the path names.
  if (matches.empty()) return refusedOfThisName;
  for (const std::string& preferred : {written, canonical}) {
    if (std::find(matches.begin(), matches.end(), preferred) != matches.end()) return preferred;
  }
  return *std::min_element(matches.begin(), matches.end());
}

}  // namespace

void noteRefused(HostFiles& host, const std::string& path, bool theFile, PathTrace& trace) {
  (host.entry(path).link ? trace.refusedLink : trace.refusedFile) = path;
  trace.refusedOwner = host.ownerOf(path);
  trace.refusedIsTheFile = theFile;
}

void takeIdentity(HostFiles& host, ResolvedFile& file) {
  const HostEntry found = host.entry(file.path);
  file.exists = found.exists;
  file.volume = found.volume;
  file.index = found.index;
}

ResolvedFile resolveHostPath(HostFiles& host, const PathForm& form,
                             const std::string& currentDirectory, Location location,
                             PathTrace* trace) {
  std::string directory = host.startDirectory(form.drive, form.absolute, currentDirectory);
  for (int step = 0; step < form.parentSteps; ++step) directory = parentOf(directory);

  ResolvedFile file;
  if (form.canonical.empty()) {
    file.path = directory;
  } else {
    std::size_t last = form.canonical.size() - 1;
    for (std::size_t i = 0; i <= last; ++i) {
      std::optional<std::string> entry =
          findEntry(host, directory, form.written[i], form.canonical[i], i < last, location);
      if (!entry) {
        if (i < last) {
          if (trace) trace->missingFolder = joinPath(directory, form.written[i]);
          throw RunFailure(FailureCode::kPathNotFound, location);
        }
        entry = form.canonical[i];
      }
      directory = joinPath(directory, *entry);
      // The trust rule, asked afresh in each folder on the way: what someone else put into
      // a folder others may write (a link, a folder of his own, a file) is not used, so such
      // a user cannot lead the run to a file outside the board or hand it his own.
      if (!host.trusted(directory)) {
        if (trace) noteRefused(host, directory, i == last, *trace);
        throw RunFailure(FailureCode::kPathFileAccessError, location);
      }
    }
    file.path = directory;
  }
  takeIdentity(host, file);
  return file;
}

ResolvedFile resolveHostPath(HostFiles& host, std::string_view path,
                             const std::string& currentDirectory, Location location,
                             PathTrace* trace) {
  return resolveHostPath(host, toPathForm(path, location), currentDirectory, location, trace);
}

bool sameResolvedFile(const ResolvedFile& a, const ResolvedFile& b) {
  if (a.path == b.path) return true;
  return a.exists && b.exists && a.volume == b.volume && a.index == b.index;
}

}  // namespace ranklist::platform
