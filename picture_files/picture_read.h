#pragma once
// What a reader of one file format makes of a file.

namespace objcount {

enum class PictureRead {
  read,          // the picture is in `picture`
  other_format,  // not this reader's format (or no file to open): for another
  refused,       // this reader's format, but not a whole picture; `why` says
                 // why
};

}  // namespace objcount
