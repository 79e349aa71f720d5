// The plain BMP reader and writer against the image library's own, byte
// for byte and pixel for pixel, over a table of sizes and header variants.

#include <cstdint>
#include <string>
#include <vector>

#include <fcntl.h>
#include <gtest/gtest.h>
#include <opencv2/imgcodecs.hpp>
#include <unistd.h>

#include "app/sample_file.h"
#include "report/plain_bmp.h"
#include "scratch_folder.h"

namespace {

using objcount::PlainRead;

const cv::Size SIZES[] = {{1, 1},    {1, 2},   {2, 1}, {3, 5},
                          {4, 4},    {5, 3},   {7, 9}, {33, 17},
                          {1000, 1}, {1, 700}, {6, 2}, {65, 64}};

cv::Mat random_picture(cv::Size size, int type, std::uint64_t seed) {
  cv::Mat picture(size, type);
  cv::RNG rng(seed);
  rng.fill(picture, cv::RNG::UNIFORM, 0, 256);
  return picture;
}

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

void put32(std::vector<uchar>& bytes, std::size_t at, std::uint32_t value) {
  for (std::size_t b = 0; b < 4; ++b) {
    bytes[at + b] = static_cast<uchar>(value >> (8 * b));
  }
}

// Header variants of the same 24-bit picture, as other programs write them.
enum class Variant { library, top_down, v4_header, v5_header, gap_before_rows };

std::vector<uchar> bmp_file(const cv::Mat& picture, Variant variant) {
  std::vector<uchar> bytes;
  cv::imencode(".bmp", picture, bytes);
  const std::size_t row =
      (static_cast<std::size_t>(picture.cols) * 3 + 3) / 4 * 4;
  std::vector<uchar> rows(bytes.begin() + 54, bytes.end());
  std::vector<uchar> header(bytes.begin(), bytes.begin() + 54);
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
  header.resize(14 + info_size + gap, 0);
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
      const cv::Mat expected = cv::imdecode(file, objcount::SAMPLE_READ_FLAGS);
      cv::Mat read(3, 3, CV_8UC1);  // storage of another shape, replaced
      ASSERT_EQ(objcount::decode_plain_bmp(file.data(), file.size(), read),
                PlainRead::read);
      expect_same_pixels(read, expected);
    }
  }
}

std::vector<uchar> with_byte(std::vector<uchar> bytes, std::size_t at,
                             uchar value) {
  if (at < bytes.size()) bytes.begin()[static_cast<std::ptrdiff_t>(at)] = value;
  return bytes;
}

// Everything else goes to the library, whose answer then stands.
TEST(PlainBmp, LeavesEveryOtherFileToTheLibrary) {
  const cv::Mat picture = random_picture({9, 7}, CV_8UC3, 5);
  const std::vector<uchar> good = bmp_file(picture, Variant::library);
  const auto changed = [&](std::size_t at, uchar value) {
    return with_byte(good, at, value);
  };
  std::vector<uchar> grey;
  cv::imencode(".bmp", random_picture({9, 7}, CV_8UC1, 6), grey);
  const struct {
    const char* name;
    std::vector<uchar> bytes;
  } cases[] = {
      {"cut short", {good.begin(), good.end() - 1}},
      {"header only", {good.begin(), good.begin() + 54}},
      {"not BM", changed(0, 'X')},
      {"8-bit palette", grey},
      {"32 bits", changed(28, 32)},
      {"RLE compression", changed(30, 1)},
      {"two planes", changed(26, 2)},
      {"width 0", changed(18, 0)},
      {"odd header size", changed(14, 52)},
      {"rows inside the header", changed(10, 40)},
      {"empty", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    cv::Mat read;
    EXPECT_EQ(objcount::decode_plain_bmp(c.bytes.data(), c.bytes.size(), read),
              PlainRead::not_plain);
  }
}

TEST(PlainBmp, ReadsAFileAsTheLibraryDoes) {
  objcount_test::ScratchFolder folder;
  const cv::Mat picture = random_picture({31, 11}, CV_8UC3, 9);
  ASSERT_TRUE(cv::imwrite("plain.bmp", picture));
  cv::Mat read;
  ASSERT_EQ(objcount::read_plain_bmp("plain.bmp", read), PlainRead::read);
  expect_same_pixels(read,
                     cv::imread("plain.bmp", objcount::SAMPLE_READ_FLAGS));
  EXPECT_EQ(objcount::read_plain_bmp("missing.bmp", read),
            PlainRead::not_plain);
}

}  // namespace
