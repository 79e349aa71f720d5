/*
 * Each transfer repeats one system call on what is still to be moved; the two for pieces share
 * drop_done, which changes the caller's iovec entries in place, so the array does not describe the
 * whole buffers afterwards.
 */
#include "support/whole_io.h"

#include <cerrno>

#include <unistd.h>

namespace objcount {

namespace {

// Drops the first `done` bytes of the pieces, which a call has moved.
void drop_done(iovec*& pieces, int& count, std::size_t done) {
  // With pieces of 4 and 6 bytes and 5 done, the first is dropped and the second starts 1 byte in,
  // 5 left. Empty pieces that follow go too: a call on them alone would move nothing and count as
  // failure.
  while (count > 0 && done >= pieces->iov_len) {
    done -= pieces->iov_len;
    ++pieces;
    --count;
  }
  if (count > 0) {
    pieces->iov_base = static_cast<unsigned char*>(pieces->iov_base) + done;
    pieces->iov_len -= done;
  }
}

}  // namespace

bool read_fully(int fd, unsigned char* bytes, std::size_t size, off_t at) {
  while (size > 0) {
    const ssize_t n = ::pread(fd, bytes, size, at);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    bytes += n;
    size -= static_cast<std::size_t>(n);
    at += n;
  }
  return true;
}

bool read_pieces(int fd, iovec* pieces, int count, off_t at) {
  while (count > 0) {
    const ssize_t n = ::preadv(fd, pieces, count, at);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    at += n;
    drop_done(pieces, count, static_cast<std::size_t>(n));
  }
  return true;
}

bool write_pieces(int fd, iovec* pieces, int count) {
  while (count > 0) {
    const ssize_t n = ::writev(fd, pieces, count);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    drop_done(pieces, count, static_cast<std::size_t>(n));
  }
  return true;
}

}  // namespace objcount
