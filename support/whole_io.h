#pragma once
// Reads and writes that go on after a short transfer or an interrupted
// call, until every byte asked for is moved. Each is false when a call
// fails (errno says why) or moves nothing (an end of file, a write the
// system took none of; errno is left as it was then).
//
//   read_fully    `size` bytes from `at` on into `bytes`
//   read_pieces   the pieces, in order, from `at` on
//   write_pieces  the pieces, in order, at the file's offset

#include <cstddef>

#include <sys/types.h>
#include <sys/uio.h>

namespace objcount {

bool read_fully(int fd, unsigned char* bytes, std::size_t size, off_t at);
bool read_pieces(int fd, iovec* pieces, int count, off_t at);
bool write_pieces(int fd, iovec* pieces, int count);

}  // namespace objcount
