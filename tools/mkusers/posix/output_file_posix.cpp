/*
 * Keeps the output file on a POSIX descriptor, with fd_ at -1 whenever none is held, which tells
 * the destructor whether anything is left to close.
 */
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "output_file.h"

namespace ranklist::mkusers {

OutputFile::~OutputFile() {
  if (fd_ >= 0) ::close(fd_);
}

int OutputFile::open(const std::string& path) {
  fd_ = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  return fd_ < 0 ? errno : 0;
}

int OutputFile::write(const std::uint8_t* data, std::size_t size) {
  while (size > 0) {
    const ssize_t n = ::write(fd_, data, size);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return errno;
    if (n == 0) return ENOSPC;  // a write that takes nothing will never finish the file
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return 0;
}

int OutputFile::close() {
  const int fd = fd_;
  // Cleared before the call, so that the destructor does not close the same number again after a
  // failure.
  fd_ = -1;
  return ::close(fd) != 0 ? errno : 0;
}

void useBinaryStandardStreams() {}

}  // namespace ranklist::mkusers
