#pragma once
// A file of the run that grows: made whole under its name once, as a new
// file (new_file.h) that replaces what the name held, then each piece of
// text appended in place, so that a run over many pictures writes each
// byte once. Room for a piece is taken before it is written, and a piece
// the disk cannot take is cut off again, so that the file only ever holds
// whole pieces; the file's descriptor is kept for the appending.
//
//   start_growing_file   `text` as a new file named `path`
//   append_to_file       `text` after what the file holds
//   write_pending        the one or the other, as far as the file has got
//
// A kill that comes inside the one write of a piece may, as the system
// treats a write it is made to break off, leave part of that piece.
//
// Where the file may be a stream (a file the user named, such as the
// table), a name that holds a device, a FIFO or a socket is never
// replaced: the text is written into it as a stream (so /dev/stdout works,
// and a write to /dev/full fails with its reason), and nothing written is
// taken back. Otherwise such a name is replaced by a file of its own.

#include <string>

#include <sys/types.h>

namespace objcount {

struct GrowingFile {
  int fd = -1;  // -1: not started
  off_t size = 0;
  bool stream = false;  // written into a device, a FIFO or a socket
  // A piece the disk could not take whole may still be in the file past
  // `size`: it is cut off before the next piece goes in.
  bool torn = false;

  GrowingFile() = default;
  GrowingFile(GrowingFile&& other) noexcept;
  GrowingFile& operator=(GrowingFile&& other) noexcept;
  GrowingFile(const GrowingFile&) = delete;
  GrowingFile& operator=(const GrowingFile&) = delete;
  ~GrowingFile();
};

// 0, or the system's error number; `text_refused` tells whether the file
// could not take the text, rather than not be made or named. On a
// failure the name holds what it held.
int start_growing_file(GrowingFile& file, const std::string& path,
                       const std::string& text, bool& text_refused,
                       bool may_be_stream = false);

// 0, or the system's error number (the file holds what it held then).
int append_to_file(GrowingFile& file, const std::string& text);

// Cuts the file back to `size` bytes, where it holds more: what was
// appended since is taken back. A stream keeps what it was given.
void take_back_to(GrowingFile& file, off_t size);

// Starts the file named `path` with `pending` where it is not started,
// else appends `pending`; `pending` is emptied once written. 0, or the
// system's error number, with `text_refused` as start_growing_file says
// (an append that fails is the text refused).
int write_pending(GrowingFile& file, const std::string& path,
                  std::string& pending, bool& text_refused,
                  bool may_be_stream = false);

}  // namespace objcount
