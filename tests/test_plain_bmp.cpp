// The BMP writer against the image library's own, byte for byte, and the
// BMP reader against the library's reader pixel for pixel, over a table of
// sizes and header variants of the kinds the library reads right; the
// reader's refusals.

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include <fcntl.h>
#include <gtest/gtest.h>
#include <opencv2/imgcodecs.hpp>
#include <unistd.h>

#include "picture_files/bmp_reader.h"
#include "picture_files/plain_bmp.h"
#include "picture_files/reader_module.h"
#include "scratch_folder.h"

namespace {

using objcount::BmpRead;

// Width comes first. A row of 3 bytes a pixel is padded to a multiple of 4, and widths 1, 2, 3 and
// 4 need 1, 2, 3 and 0 bytes of padding, so each amount occurs. A single row and a single column
// are the extremes of shape.
const cv::Size SIZES[] = {{1, 1},    {1, 2},   {2, 1}, {3, 5},
                          {4, 4},    {5, 3},   {7, 9}, {33, 17},
                          {1000, 1}, {1, 700}, {6, 2}, {65, 64}};

// The upper bound of 256 is exclusive, so bytes take the whole range 0 to 255, and the same seed
// gives the same picture on every run.
cv::Mat random_picture(cv::Size size, int type, std::uint64_t seed) {
  cv::Mat picture(size, type);
  cv::RNG rng(seed);
  rng.fill(picture, cv::RNG::UNIFORM, 0, 256);
  return picture;
}

// Writes the picture over a longer file and returns what the file then holds. The descriptor is
// rewound after the filler, so the picture starts at byte 0; the 200000 filler bytes outlast the
// largest picture of the table, and any left behind would make the comparison fail.
std::vector<uchar> written_by_us(const cv::Mat& picture) {
  objcount_test::ScratchFolder folder;
  const int fd = ::open("out.bmp", O_WRONLY | O_CREAT, 0666);
  EXPECT_GE(fd, 0);
  // Something longer already there, which the writer must cut off.
  const std::string old(200000, 'x');
  EXPECT_EQ(::write(fd, old.data(), old.size()),
            static_cast<ssize_t>(old.size()));
  ::lseek(fd, 0, SEEK_SET);
  EXPECT_TRUE(objcount::write_plain_bmp(fd, picture));
  ::close(fd);
  const std::string text = objcount_test::file_text("out.bmp");
  return {text.begin(), text.end()};
}

TEST(PlainBmp, WritesTheBytesOfTheLibrarysWriter) {
  std::uint64_t seed = 1;
  for (const cv::Size size : SIZES) {
    SCOPED_TRACE(size);
    const cv::Mat picture = random_picture(size, CV_8UC3, seed++);
    std::vector<uchar> expected;
    ASSERT_TRUE(cv::imencode(".bmp", picture, expected));
    EXPECT_EQ(written_by_us(picture), expected);
  }
}

// BMP numbers are little-endian: 40 is stored as 28 00 00 00 in hexadecimal, and -7 passed as
// unsigned as F9 FF FF FF. All four bytes must already exist in `bytes`, as nothing here grows it.
void put32(std::vector<uchar>& bytes, std::size_t at, std::uint32_t value) {
  for (std::size_t b = 0; b < 4; ++b) {
    bytes[at + b] = static_cast<uchar>(value >> (8 * b));
  }
}

// Header variants of the same 24-bit picture, as other programs write them.
enum class Variant { library, top_down, v4_header, v5_header, gap_before_rows };

// Takes apart the file the library writes, 14 bytes of file header, 40 of picture header, then the
// rows, and puts it together again as the variant asks. The picture must have three channels,
// since the row length is reckoned from 3 bytes a pixel.
std::vector<uchar> bmp_file(const cv::Mat& picture, Variant variant) {
  std::vector<uchar> bytes;
  cv::imencode(".bmp", picture, bytes);
  // Rounds up to a multiple of 4: 5 pixels are 15 bytes, and (15 + 3) / 4 * 4 = 16.
  const std::size_t row =
      (static_cast<std::size_t>(picture.cols) * 3 + 3) / 4 * 4;
  std::vector<uchar> rows(bytes.begin() + 54, bytes.end());
  std::vector<uchar> header(bytes.begin(), bytes.begin() + 54);
  // The library stores the bottom row first. Turning the rows round and making the height negative
  // describes the same picture stored from the top; one without the other would show it upside
  // down.
  if (variant == Variant::top_down) {
    std::vector<uchar> flipped;
    for (int i = picture.rows - 1; i >= 0; --i) {
      const auto start = rows.begin() + static_cast<std::ptrdiff_t>(
                                            row * static_cast<std::size_t>(i));
      flipped.insert(flipped.end(), start,
                     start + static_cast<std::ptrdiff_t>(row));
    }
    rows = flipped;
    put32(header, 22, static_cast<std::uint32_t>(-picture.rows));
  }
  std::size_t info_size = 40, gap = 0;
  if (variant == Variant::v4_header) info_size = 108;
  if (variant == Variant::v5_header) info_size = 124;
  if (variant == Variant::gap_before_rows) gap = 6;
  // The added header fields, or the gap, are zeros. The rows then start at byte 122 for the
  // 108-byte header, 138 for the 124-byte one and 60 with the gap.
  header.resize(14 + info_size + gap, 0);
  // These three fields depend on the header's new length: its own size, where the pixels start,
  // and the length of the whole file.
  put32(header, 14, static_cast<std::uint32_t>(info_size));
  put32(header, 10, static_cast<std::uint32_t>(header.size()));
  put32(header, 2, static_cast<std::uint32_t>(header.size() + rows.size()));
  header.insert(header.end(), rows.begin(), rows.end());
  return header;
}

void expect_same_pixels(const cv::Mat& a, const cv::Mat& b) {
  ASSERT_EQ(a.size(), b.size());
  ASSERT_EQ(a.type(), b.type());
  cv::Mat differs;
  // Counting non-zero elements works on one channel only, so both pictures are first seen as
  // single-channel ones, three times as wide for colour. The size and type checks above must come
  // first, as comparing unlike matrices throws.
  cv::compare(a.reshape(1), b.reshape(1), differs, cv::CMP_NE);
  EXPECT_EQ(cv::countNonZero(differs), 0);
}

TEST(PlainBmp, ReadsWhatTheLibraryReadsForEveryHeaderVariant) {
  const Variant variants[] = {Variant::library, Variant::top_down,
                              Variant::v4_header, Variant::v5_header,
                              Variant::gap_before_rows};
  std::uint64_t seed = 100;
  for (const cv::Size size : SIZES) {
    for (const Variant variant : variants) {
      SCOPED_TRACE(testing::Message()
                   << size << ", variant " << static_cast<int>(variant));
      const std::vector<uchar> file =
          bmp_file(random_picture(size, CV_8UC3, seed++), variant);
      // The library decodes the same bytes with the program's own flags, so the expectation
      // follows the variant's file and not the picture it was made from.
      const cv::Mat expected = cv::imdecode(file, objcount::SAMPLE_READ_FLAGS);
      cv::Mat read(3, 3, CV_8UC1);  // storage of another shape, replaced
      std::string why;
      ASSERT_EQ(objcount::decode_bmp(file.data(), file.size(), read, why),
                BmpRead::read);
      expect_same_pixels(read, expected);
    }
  }
}

// Works on a copy, so one good file can serve many cases; a position past the end leaves the bytes
// as they are.
std::vector<uchar> with_byte(std::vector<uchar> bytes, std::size_t at,
                             uchar value) {
  if (at < bytes.size()) bytes.begin()[static_cast<std::ptrdiff_t>(at)] = value;
  return bytes;
}

// An 8-bit BMP with the given palette (entries of blue, green, red) and
// random indices, as other programs write them.
std::vector<uchar> palette_file(cv::Size size,
                                const std::vector<cv::Vec3b>& palette,
                                bool top_down, std::uint64_t seed) {
  const std::size_t row = (static_cast<std::size_t>(size.width) + 3) / 4 * 4;
  // Each palette entry takes 4 bytes after the 54 of the headers: 256 entries put the pixels at
  // byte 1078, 100 at byte 454.
  const std::size_t offset = 54 + 4 * palette.size();
  std::vector<uchar> bytes(offset + row * static_cast<std::size_t>(size.height),
                           0);
  bytes[0] = 'B';
  bytes[1] = 'M';
  put32(bytes, 2, static_cast<std::uint32_t>(bytes.size()));
  put32(bytes, 10, static_cast<std::uint32_t>(offset));
  put32(bytes, 14, 40);
  put32(bytes, 18, static_cast<std::uint32_t>(size.width));
  // A negative height marks rows stored from the top. The indices are random, so the rows need no
  // reordering to suit.
  put32(bytes, 22,
        static_cast<std::uint32_t>(top_down ? -size.height : size.height));
  bytes[26] = 1;
  bytes[28] = 8;
  // At 8 bits a pixel a count of 0 means the full 256 entries, so the full palettes test that form
  // and the shorter ones an explicit count.
  put32(bytes, 46,
        static_cast<std::uint32_t>(palette.size() == 256 ? 0 : palette.size()));
  // The fourth byte of an entry is unused and keeps its zero.
  for (std::size_t k = 0; k < palette.size(); ++k) {
    for (std::size_t c = 0; c < 3; ++c)
      bytes[54 + 4 * k + c] = palette[k][static_cast<int>(c)];
  }
  cv::RNG rng(seed);
  // Indices run to 255 even when the palette is shorter, so pixels also point past its last entry,
  // where the reader must agree with the library. The padding at each row's end stays zero.
  for (int i = 0; i < size.height; ++i) {
    for (int j = 0; j < size.width; ++j) {
      bytes[offset + row * static_cast<std::size_t>(i) +
            static_cast<std::size_t>(j)] =
          static_cast<uchar>(rng.uniform(0, 256));
    }
  }
  return bytes;
}

std::vector<cv::Vec3b> grey_palette(std::size_t entries) {
  std::vector<cv::Vec3b> palette;
  for (std::size_t k = 0; k < entries; ++k) {
    // Spreads the levels evenly from black to white: 16 entries step by 17, from 0 to 255. A
    // single entry would divide by zero but for the `max`.
    const auto level =
        static_cast<uchar>(k * 255 / std::max<std::size_t>(entries - 1, 1));
    palette.emplace_back(level, level, level);
  }
  return palette;
}

TEST(PlainBmp, ReadsEightBitPalettesAsTheLibraryDoes) {
  std::vector<cv::Vec3b> colours = grey_palette(256);
  colours[77] = {10, 200, 30};  // one colour entry makes it a colour palette
  // Entry 77 lies within the first 100, so the shortened colour palette still holds its one colour
  // and must give three channels. A grey palette must give one channel, also when its missing
  // entries are filled with black.
  const struct {
    const char* name;
    std::vector<cv::Vec3b> palette;
    int channels;
  } palettes[] = {
      {"grey, 256 entries", grey_palette(256), 1},
      {"grey, 16 entries (the rest black)", grey_palette(16), 1},
      {"colour", colours, 3},
      {"colour, 100 entries", {colours.begin(), colours.begin() + 100}, 3},
  };
  std::uint64_t seed = 300;
  for (const auto& p : palettes) {
    for (const cv::Size size : SIZES) {
      for (const bool top_down : {false, true}) {
        SCOPED_TRACE(testing::Message() << p.name << ", " << size
                                        << (top_down ? ", top down" : ""));
        const std::vector<uchar> file =
            palette_file(size, p.palette, top_down, seed++);
        const cv::Mat expected =
            cv::imdecode(file, objcount::SAMPLE_READ_FLAGS);
        cv::Mat read;
        std::string why;
        ASSERT_EQ(objcount::decode_bmp(file.data(), file.size(), read, why),
                  BmpRead::read);
        EXPECT_EQ(read.channels(), p.channels);
        expect_same_pixels(read, expected);
      }
    }
  }
  // As the library writes a grey picture.
  std::vector<uchar> grey;
  cv::imencode(".bmp", random_picture({13, 5}, CV_8UC1, 7), grey);
  cv::Mat read;
  std::string why;
  ASSERT_EQ(objcount::decode_bmp(grey.data(), grey.size(), read, why),
            BmpRead::read);
  expect_same_pixels(read, cv::imdecode(grey, objcount::SAMPLE_READ_FLAGS));
}

// A file that is not a BMP is another reader's; a BMP that cannot be read
// whole is refused with the reason, never read in part.
TEST(PlainBmp, RefusesWhatCannotBeReadWhole) {
  // A row of 9 pixels takes 28 bytes with its padding, so the good file is 54 + 7 * 28 = 250 bytes
  // long; the cases below are measured against that.
  const cv::Mat picture = random_picture({9, 7}, CV_8UC3, 5);
  const std::vector<uchar> good = bmp_file(picture, Variant::library);
  const auto changed = [&](std::size_t at, uchar value) {
    return with_byte(good, at, value);
  };
  std::vector<uchar> grey;
  cv::imencode(".bmp", random_picture({9, 7}, CV_8UC1, 6), grey);
  // Where the pixels start decides between two of the messages. Cut to 54 bytes, the file ends
  // just where they start, and its last row is missing; with byte 11 set to 1 they would start at
  // 54 + 256 = 310, past the end. Called 32 bits deep, the rows would need 7 * 36 = 252 bytes
  // where 196 are there. Bytes 46 and 47 set to 1 make the palette count 257.
  const struct {
    const char* name;
    std::vector<uchar> bytes;
    BmpRead outcome;
    const char* why;
  } cases[] = {
      {"cut short",
       {good.begin(), good.end() - 1},
       BmpRead::refused,
       "a BMP cut short: the file ends before its last row"},
      {"header only",
       {good.begin(), good.begin() + 54},
       BmpRead::refused,
       "a BMP cut short: the file ends before its last row"},
      {"header cut short",
       {good.begin(), good.begin() + 40},
       BmpRead::refused,
       "a BMP cut short in its header"},
      {"palette cut short",
       {grey.begin(), grey.begin() + 300},
       BmpRead::refused,
       "a BMP cut short: the file ends before its pixels"},
      {"32 bits a pixel, 24 given", changed(28, 32), BmpRead::refused,
       "a BMP cut short: the file ends before its last row"},
      {"RLE8 at 24 bits", changed(30, 1), BmpRead::refused,
       "a BMP of 24 bits per pixel compressed in a way only other depths are"},
      {"JPEG inside", changed(30, 4), BmpRead::refused,
       "a BMP holding a JPEG picture, which this reader does not read"},
      {"12 bits", changed(28, 12), BmpRead::refused,
       "a BMP of 12 bits per pixel, which this reader does not know"},
      {"width 0", changed(18, 0), BmpRead::refused, "a BMP of 0 x 7 pixels"},
      {"a palette of 257 entries", with_byte(with_byte(grey, 46, 1), 47, 1),
       BmpRead::refused,
       "a BMP whose palette is said to hold 257 entries, more than 256"},
      {"odd header size", changed(14, 41), BmpRead::refused,
       "a BMP header of 41 bytes, which this reader does not know"},
      {"rows inside the header", changed(10, 40), BmpRead::refused,
       "a BMP whose pixels start inside its header"},
      {"rows past the end", changed(11, 1), BmpRead::refused,
       "a BMP cut short: the file ends before its pixels"},
      {"not BM", changed(0, 'X'), BmpRead::not_bmp, ""},
      {"empty", {}, BmpRead::not_bmp, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    cv::Mat read;
    std::string why;
    // For the empty file the pointer may be null and the length is 0, so the length has to be
    // looked at before any byte.
    EXPECT_EQ(objcount::decode_bmp(c.bytes.data(), c.bytes.size(), read, why),
              c.outcome);
    // The reason is compared word for word, and must stay empty for a file that is not a BMP.
    EXPECT_EQ(why, c.why);
  }
}

TEST(PlainBmp, ReadsAFileAsTheLibraryDoes) {
  objcount_test::ScratchFolder folder;
  const cv::Mat picture = random_picture({31, 11}, CV_8UC3, 9);
  ASSERT_TRUE(cv::imwrite("plain.bmp", picture));
  cv::Mat read;
  std::string why;
  ASSERT_EQ(objcount::read_bmp("plain.bmp", read, why), BmpRead::read);
  expect_same_pixels(read,
                     cv::imread("plain.bmp", objcount::SAMPLE_READ_FLAGS));
  // A missing file counts as not a BMP, not as a refused one.
  EXPECT_EQ(objcount::read_bmp("missing.bmp", read, why), BmpRead::not_bmp);
}

}  // namespace

namespace {

// Takes the place of ftruncate in the test below, with the same parameters and the same way of
// failing: -1, and the reason in errno.
int refuse_length(int, off_t) {
  errno = EPERM;
  return -1;
}

}  // namespace

// A file system that refuses ftruncate (FAT through FUSE) leaves a picture
// whole where the file already has its length; a file of another length
// is a failed write, with the system's reason.
TEST(PlainBmp, ARefusedCutIsNoFailureWhereTheLengthIsRight) {
  objcount_test::ScratchFolder folder;
  const cv::Mat picture(7, 5, CV_8UC3, cv::Scalar(1, 2, 3));
  // Five pixels a row make 16 bytes with padding, so seven rows and the headers come to 54 + 112 =
  // 166 bytes.
  const auto length =
      static_cast<off_t>(objcount::plain_bmp_length(picture.size()));
  const int fd = ::open("cut.bmp", O_RDWR | O_CREAT | O_TRUNC, 0644);
  ASSERT_GE(fd, 0);
  ASSERT_TRUE(objcount::write_plain_bmp(fd, picture));
  // The cut is refused, but the file just written already has this length, so the result is still
  // success.
  EXPECT_TRUE(objcount::cut_to_length(fd, length, refuse_length));
  // Cleared so that the EPERM found afterwards can only come from the call in between.
  errno = 0;
  EXPECT_FALSE(objcount::cut_to_length(fd, length - 1, refuse_length));
  EXPECT_EQ(errno, EPERM);
  // Without the third argument the file is really cut, which the size read back below confirms:
  // one byte less than was written.
  EXPECT_TRUE(objcount::cut_to_length(fd, length - 1));
  ::close(fd);
  EXPECT_EQ(std::filesystem::file_size("cut.bmp"),
            static_cast<std::uintmax_t>(length - 1));
}
