// The C runtime's descriptors in binary mode: without it every LF written would gain a CR.
// The name is taken in the ANSI code page, as the program's narrow arguments arrive in it.

#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>

#include "output_file.h"

namespace ranklist::mkusers {

OutputFile::~OutputFile() {
  if (fd_ >= 0) ::_close(fd_);
}

int OutputFile::open(const std::string& path) {
  fd_ = ::_open(path.c_str(), _O_WRONLY | _O_CREAT | _O_TRUNC | _O_BINARY | _O_NOINHERIT,
                _S_IREAD | _S_IWRITE);
  return fd_ < 0 ? errno : 0;
}

int OutputFile::write(const std::uint8_t* data, std::size_t size) {
  while (size > 0) {
    const auto piece = static_cast<unsigned>(std::min<std::size_t>(size, std::size_t{1} << 30));
    const int n = ::_write(fd_, data, piece);
    if (n < 0) return errno;
    if (n == 0) return ENOSPC;
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return 0;
}

int OutputFile::close() {
  const int fd = fd_;
  fd_ = -1;
  return ::_close(fd) != 0 ? errno : 0;
}

void useBinaryStandardStreams() {
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stderr), _O_BINARY);
}

}  // namespace ranklist::mkusers
