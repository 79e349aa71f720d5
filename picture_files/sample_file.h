#pragma once
// A sample's picture file: what its header says before it is read, how it
// is read, and why it could not be.
//
//   estimate_sample_file    the memory reading and analysing it takes
//   load_sample             the picture as stored, BMPs of every kind,
//                           JPEGs, PNGs and TIFFs by the program's own
//                           readers
//   why_sample_not_loaded   the cause, in a few words

#include <cstdint>
#include <string>

#include <opencv2/core.hpp>

namespace objcount {

// What the run needs to know of a sample's file before it starts, from one
// look at its header.
struct SampleFileEstimate {
  // The images of its working set and the reading buffers, from the
  // picture's header where the file is a BMP, a PNG or a JPEG (with the
  // file itself, which their readers read whole); otherwise as if the file
  // held its pixels uncompressed. 0 for a file that is not there.
  std::uint64_t working_set = 0;
  // The file is there and is not a BMP: its pixels are decoded, which takes
  // one thread far longer than a BMP takes to read.
  bool decoded = false;
  // Nor a JPEG or a PNG whose header was made out, nor a TIFF: the codec
  // library's reader is loaded for it.
  bool through_library = false;
  // The picture's pixels, as the estimate takes them.
  std::uint64_t pixels = 0;
  // Whether they come from the picture's header, not from the file's size.
  bool from_header = false;
};

SampleFileEstimate estimate_sample_file(const char* Image_name);

// Reads the sample as stored (any depth, any channel count) into
// Orig_image: BMPs, JPEGs, PNGs and TIFFs by the program's own readers,
// anything else through the codec library's. False when the file cannot
// be read as a picture, including when the reader throws; for a file that
// is not a regular one, and a BMP, JPEG, PNG or TIFF that cannot be read
// whole, `why` then says why.
bool load_sample(const char* Image_name, cv::Mat& Orig_image, std::string& why);

// Why Image_name could not be loaded, in a few words for the user: "no
// such file", "not a picture the reader understands", ...; `why` from
// load_sample where it said.
std::string why_sample_not_loaded(const char* Image_name,
                                  const std::string& why = {});

}  // namespace objcount
