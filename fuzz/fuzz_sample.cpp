// libFuzzer target: the bytes are a sample file. They are decoded by the
// program's BMP reader, from memory and through its file (its chunked
// reads), which must refuse with a reason or read a whole picture of the
// header's size, and read exactly what the library reads for the kinds the
// library reads right (uncompressed 8 and 24 bits with a 40-byte header);
// JPEGs, PNGs and TIFFs by the program's readers, which must refuse with a
// reason or read exactly what the library reads where it reads the file
// too, and never write a line of their own; any other file by the library,
// the way the run loads it. A picture with 8-bit channels goes through the
// whole analysis of one sample in one pass, and in 2, 3, many and more
// strips than rows side by side, and through the labelling of rules that
// leave nothing out, measured, which must all give the same. The file's
// last three bytes also choose what counts as object (a level, Otsu's,
// dark objects, the smallest area, and the rules: holes filled, touching
// objects parted, the border, the largest area, no limit), so that every
// option is fuzzed with the pictures.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include <opencv2/core.hpp>
#include <opencv2/core/utils/logger.hpp>
#include <opencv2/imgcodecs.hpp>
#include <sys/mman.h>
#include <unistd.h>

#include "analysis/common/image_conventions.h"
#include "analysis/common/working_set.h"
#include "analysis/sample_analysis.h"
#include "picture_files/bmp_reader.h"
#include "picture_files/jpeg_reader.h"
#include "picture_files/png_reader.h"
#include "picture_files/reader_module.h"
#include "picture_files/tiff_reader.h"

namespace {

bool same_pixels(const cv::Mat& a, const cv::Mat& b) {
  if (a.size() != b.size() || a.type() != b.type()) return false;
  cv::Mat differs;
  cv::compare(a.reshape(1), b.reshape(1), differs, cv::CMP_NE);
  return cv::countNonZero(differs) == 0;
}

bool same_analysis(const objcount::SampleResult& one_pass,
                   const objcount::SampleResult& in_strips,
                   const cv::Mat& labels, const cv::Mat& result,
                   const objcount::WorkingSet& ws) {
  if (one_pass.outcome != in_strips.outcome) return false;
  if (one_pass.level.level != in_strips.level.level ||
      one_pass.level.nothing != in_strips.level.nothing) {
    return false;
  }
  if (one_pass.outcome == objcount::LabellingOutcome::limit_reached) {
    return true;
  }
  if (one_pass.region_count != in_strips.region_count) return false;
  if (one_pass.Gravity != in_strips.Gravity) return false;
  return same_pixels(labels, ws.FinalLabel_image) &&
         same_pixels(result, ws.Result_image);
}

std::uint32_t le32(const std::uint8_t* p) {
  return std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 |
         std::uint32_t{p[2]} << 16 | std::uint32_t{p[3]} << 24;
}

// The kinds of BMP the library reads right: uncompressed 8 and 24 bits
// with a 40-byte header.
bool library_reads_right(const std::uint8_t* data, std::size_t size) {
  if (size < 54 || le32(data + 14) != 40 || le32(data + 30) != 0) return false;
  const int bits = data[28] | data[29] << 8;
  return bits == 8 || bits == 24;
}

// A picture the reader takes has the size its header gives.
bool whole_picture_of_header(const std::uint8_t* data, std::size_t size,
                             const cv::Mat& picture) {
  if (size < 26) return false;
  const std::uint32_t info = le32(data + 14);
  const long width = info == 12 ? (data[18] | data[19] << 8)
                                : static_cast<std::int32_t>(le32(data + 18));
  const long height = info == 12 ? (data[20] | data[21] << 8)
                                 : static_cast<std::int32_t>(le32(data + 22));
  return picture.cols == width && picture.rows == std::labs(height);
}

// What counts, from the last three bytes of the file.
objcount::ObjectRule rule_of(const std::uint8_t* data, std::size_t size) {
  objcount::ObjectRule rule;
  if (size < 2) return rule;
  const std::uint8_t choice = data[size - 2];
  rule.level.method = (choice & 1) != 0 ? objcount::LevelMethod::otsu
                                        : objcount::LevelMethod::given;
  rule.level.dark = (choice & 2) != 0;
  rule.level.level = data[size - 1];
  const std::int64_t areas[] = {objcount::MIN_AREA, 0, 1, 7, 1000};
  rule.min_area = areas[(choice >> 2) % 5];
  // And the byte before them, the rules that leave regions out or part
  // them.
  if (size < 3) return rule;
  const std::uint8_t rules = data[size - 3];
  rule.rules.fill_holes = (rules & 1) != 0;
  rule.rules.split = (rules & 2) != 0;
  rule.rules.exclude_edges = (rules & 4) != 0;
  if ((rules & 8) != 0) rule.rules.max_area = rule.min_area + 1 + rules / 16;
  rule.rules.no_limit = (rules & 16) != 0 && (rules & 8) == 0;
  return rule;
}

// Standard error while the program's readers run: a file of its own, which
// must stay empty.
int readers_stderr = -1;

// The first of the program's JPEG, PNG and TIFF readers that takes the
// file, as the run tries them.
objcount::PictureRead decode_other(const std::uint8_t* data, std::size_t size,
                                   cv::Mat& own, std::string& why) {
  const int kept = ::dup(STDERR_FILENO);
  ::dup2(readers_stderr, STDERR_FILENO);
  objcount::PictureRead read = objcount::PictureRead::other_format;
  for (const auto decode :
       {objcount::decode_jpeg, objcount::decode_png, objcount::decode_tiff}) {
    read = decode(data, size, own, why);
    if (read != objcount::PictureRead::other_format) break;
  }
  ::dup2(kept, STDERR_FILENO);
  ::close(kept);
  if (::lseek(readers_stderr, 0, SEEK_END) != 0) {
    __builtin_trap();  // a decoder wrote on standard error by itself
  }
  return read;
}

// The file whose bytes the BMP reader reads through its file path: a file
// in memory, rewritten for each input.
int bmp_file = -1;

// Whether the BMP reader reads the bytes from a file, in its chunks, as it
// reads them from memory.
bool read_from_a_file_as_from_memory(const std::uint8_t* data, std::size_t size,
                                     objcount::BmpRead read,
                                     const cv::Mat& picture,
                                     const std::string& why) {
  if (::ftruncate(bmp_file, 0) != 0 ||
      ::pwrite(bmp_file, data, size, 0) != static_cast<ssize_t>(size)) {
    return true;  // nothing to compare with
  }
  const std::string path = "/proc/self/fd/" + std::to_string(bmp_file);
  cv::Mat from_file;
  std::string why_from_file;
  const objcount::BmpRead read_from_file =
      objcount::read_bmp(path.c_str(), from_file, why_from_file);
  if (read_from_file != read) return false;
  if (read == objcount::BmpRead::refused) return why_from_file == why;
  return read != objcount::BmpRead::read || same_pixels(from_file, picture);
}

// The picture as a run reads it, each reader held to the library's reading
// and to what a refusal must say; empty where the run reads none.
cv::Mat read_as_a_run_does(const std::uint8_t* data, std::size_t size) {
  const cv::Mat bytes(1, static_cast<int>(size), CV_8UC1,
                      const_cast<std::uint8_t*>(data));
  cv::Mat library;
  try {
    library = cv::imdecode(bytes, objcount::SAMPLE_READ_FLAGS);
  } catch (const cv::Exception&) {
    library.release();  // the run counts this as "not found image!"
  }
  cv::Mat own;
  std::string why;
  const objcount::BmpRead read = objcount::decode_bmp(data, size, own, why);
  if (!read_from_a_file_as_from_memory(data, size, read, own, why)) {
    __builtin_trap();  // the BMP reader's file and memory paths disagree
  }
  if (read == objcount::BmpRead::read) {
    // Where the library refuses a file of such a kind (a palette said to
    // hold more than 256 entries), the reader may read it as Pillow does.
    if (!whole_picture_of_header(data, size, own) ||
        (!library.empty() && library_reads_right(data, size) &&
         !same_pixels(own, library))) {
      __builtin_trap();  // the BMP reader disagrees with its header or the
                         // library
    }
    return own;
  }
  if (read == objcount::BmpRead::refused) {
    if (why.empty()) __builtin_trap();  // a refusal says why
    return {};
  }
  switch (decode_other(data, size, own, why)) {
    case objcount::PictureRead::read:
      if (!library.empty() && !same_pixels(own, library)) {
        __builtin_trap();  // a reader disagrees with the library
      }
      return own;
    case objcount::PictureRead::refused:
      if (why.empty()) __builtin_trap();  // a refusal says why
      return {};
    case objcount::PictureRead::other_format:
      break;
  }
  return library;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  cv::utils::logging::setLogLevel(cv::utils::logging::LOG_LEVEL_SILENT);
  readers_stderr = ::memfd_create("readers-stderr", MFD_CLOEXEC);
  bmp_file = ::memfd_create("sample.bmp", MFD_CLOEXEC);
  return readers_stderr >= 0 && bmp_file >= 0 ? 0 : 1;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  objcount::WorkingSet ws;
  ws.Orig_image = read_as_a_run_does(data, size);
  if (ws.Orig_image.empty() ||
      !objcount::has_countable_channels(ws.Orig_image)) {
    return 0;
  }
  const objcount::ObjectRule rule = rule_of(data, size);
  const objcount::SampleResult one_pass = objcount::analyse_sample(ws, 1, rule);
  const cv::Mat labels = ws.FinalLabel_image.clone();
  const cv::Mat result = ws.Result_image.clone();
  // Any number of strips, more than the rows too.
  for (const int strips :
       {2, 3, 16, ws.Orig_image.rows, ws.Orig_image.rows + 2}) {
    const objcount::SampleResult in_strips =
        objcount::analyse_sample(ws, strips, rule);
    if (!same_analysis(one_pass, in_strips, labels, result, ws)) {
      __builtin_trap();  // the strips disagree with the one pass
    }
  }
  // The labelling that applies rules, with none that leaves a region out,
  // and measuring for the table, must change nothing.
  if (rule.rules.max_area) return 0;
  objcount::ObjectRule by_rules = rule;
  by_rules.rules.max_area = INT64_MAX;
  by_rules.measure = true;
  for (const int strips : {1, 3}) {
    const objcount::SampleResult ruled =
        objcount::analyse_sample(ws, strips, by_rules);
    if (!same_analysis(one_pass, ruled, labels, result, ws) ||
        (ruled.outcome == objcount::LabellingOutcome::complete &&
         ruled.measures.size() !=
             static_cast<std::size_t>(ruled.region_count))) {
      __builtin_trap();  // the rules' labelling disagrees with the one pass
    }
  }
  return 0;
}
