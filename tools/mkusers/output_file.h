#pragma once

// The user file being written, on the host being built for (posix/, windows/): created or
// emptied, written in large pieces, closed. Each call returns 0 or the C library's error
// number of its failure (for std::strerror).

#include <cstddef>
#include <cstdint>
#include <string>

namespace ranklist::mkusers {

class OutputFile {
 public:
  OutputFile() = default;
  ~OutputFile();
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  // Creates `path` or empties it, for writing bytes as they are.
  int open(const std::string& path);
  // Writes all `size` bytes.
  int write(const std::uint8_t* data, std::size_t size);
  // Closes the file; write errors that the host reports late show here.
  int close();

 private:
  int fd_ = -1;
};

// Sets stdout and stderr to write bytes as they are where the host would translate line
// ends, so the help text is the same on every host.
void useBinaryStandardStreams();

}  // namespace ranklist::mkusers
