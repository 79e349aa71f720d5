/*
 * Turns the leading bytes of a BMP into a BmpLayout, or into a sentence saying why the file is
 * refused; an empty string means it was accepted. The info header is first taken as it stands into
 * an InfoHeader. Depth, size, compression and bit fields are then checked in that order, and the
 * first refusal ends the work. The pixel offset is checked next, because reading the palette and
 * measuring the rows both subtract with it.
 */
#include "picture_files/bmp_layout.h"

#include <algorithm>
#include <climits>
#include <cstdlib>

#include "picture_files/size_limits.h"

namespace objcount {

namespace {

constexpr std::size_t FILE_HEADER_BYTES = 14;

// Assembled byte by byte, so neither the machine's byte order nor the alignment of `p` matters.
// Each byte is widened to unsigned first, as a top byte of 128 or more shifted by 24 would
// overflow an int.
std::uint32_t le32(const uchar* p) {
  return std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 |
         std::uint32_t{p[2]} << 16 | std::uint32_t{p[3]} << 24;
}

std::uint16_t le16(const uchar* p) {
  return static_cast<std::uint16_t>(p[0] | p[1] << 8);
}

// The compressions a BMP's header can name. OS/2 2.x gives 3 and 4 other
// meanings.
enum : std::uint32_t {
  BI_RGB = 0,
  BI_RLE8 = 1,
  BI_RLE4 = 2,
  BI_BITFIELDS = 3,
  BI_JPEG = 4,
  BI_PNG = 5,
  BI_ALPHABITFIELDS = 6,
};

// What the info header says, before it is checked.
struct InfoHeader {
  std::uint32_t size = 0;
  std::int64_t width = 0;
  std::int64_t height = 0;  // negative: top-down
  int bits = 0;
  std::uint32_t compression = BI_RGB;
  std::uint32_t colours_used = 0;  // 0: as many as the bits allow
  bool os2 = false;
  std::size_t entry_bytes = 4;  // of a palette entry
  std::size_t masks_at = 0;     // where red, green, blue masks are; 0: none
  std::size_t mask_count = 0;
};

// info_header picks the fields to read by this size, so a size added here needs its layout handled
// there too.
bool known_header_size(std::uint32_t size) {
  switch (size) {
    case 12:
    case 16:
    case 40:
    case 52:
    case 56:
    case 64:
    case 108:
    case 124:
      return true;
    default:
      return false;
  }
}

// Needs header.size bytes at `info`, which read_bmp_layout makes sure of. Nothing is judged here:
// fields that a short header lacks keep their defaults.
InfoHeader info_header(const uchar* info) {
  InfoHeader header;
  header.size = le32(info);
  if (header.size == 12) {  // OS/2 1.x: 16-bit sizes, 3-byte entries
    header.width = le16(info + 4);
    header.height = le16(info + 6);
    header.bits = le16(info + 10);
    header.os2 = true;
    header.entry_bytes = 3;
    return header;
  }
  // Signed here, unlike in the 12-byte header, since a negative height marks a top-down picture.
  header.width = static_cast<std::int32_t>(le32(info + 4));
  header.height = static_cast<std::int32_t>(le32(info + 8));
  header.bits = le16(info + 14);
  header.os2 = header.size == 16 || header.size == 64;
  // The 16-byte header ends with the bit count, so reading on would take palette or pixel bytes
  // for a compression.
  if (header.size == 16) return header;
  header.compression = le32(info + 16);
  header.colours_used = le32(info + 32);
  if (header.os2) return header;
  // These longer headers hold the masks themselves, right after their first 40 bytes, which is
  // also where a 40-byte header's separate masks lie.
  if (header.size >= 52) {
    header.masks_at = FILE_HEADER_BYTES + 40;
    header.mask_count = 3;
  } else if (header.compression == BI_BITFIELDS ||
             header.compression == BI_ALPHABITFIELDS) {
    // After a 40-byte header, the masks come before the palette.
    header.masks_at = FILE_HEADER_BYTES + 40;
    // The fourth mask is counted only so that after_headers steps over it; read_fields takes the
    // first three.
    header.mask_count = header.compression == BI_BITFIELDS ? 3 : 4;
  }
  return header;
}

// Where the palette, or the pixels of a file without one, may begin.
std::size_t after_headers(const InfoHeader& header) {
  // Only a 40-byte header has masks outside it: with three of them the result is 14 + 40 + 12 =
  // 66, the same as for a 52-byte header, whose size already includes them.
  const std::size_t masks_after =
      header.size == 40 ? 4 * header.mask_count : std::size_t{0};
  return FILE_HEADER_BYTES + header.size + masks_after;
}

std::string why_compression_refused(const InfoHeader& header,
                                    BmpLayout& layout) {
  const std::uint32_t c = header.compression;
  // OS/2's own meanings of 3 and 4 must be dealt with first, or they would be taken for bit fields
  // and JPEG below.
  if (header.os2 && c == 3) return "an OS/2 BMP compressed with Huffman 1D";
  if (header.os2 && c == 4) return "an OS/2 BMP compressed with RLE24";
  if (c == BI_JPEG || c == BI_PNG) {
    return std::string("a BMP holding a ") + (c == BI_JPEG ? "JPEG" : "PNG") +
           " picture, which this reader does not read";
  }
  const bool fields = c == BI_BITFIELDS || c == BI_ALPHABITFIELDS;
  if ((c == BI_RLE8 && header.bits != 8) ||
      (c == BI_RLE4 && header.bits != 4) ||
      (fields && header.bits != 16 && header.bits != 32)) {
    return "a BMP of " + std::to_string(header.bits) +
           " bits per pixel compressed in a way only other depths are";
  }
  if (c > BI_ALPHABITFIELDS) {
    return "a BMP compressed in a way this reader does not know (" +
           std::to_string(c) + ")";
  }
  // Bit fields count as uncompressed too: their pixels are stored plainly, and layout.fields tells
  // how to take them apart.
  layout.compression = c == BI_RLE8   ? BmpCompression::rle8
                       : c == BI_RLE4 ? BmpCompression::rle4
                                      : BmpCompression::none;
  return {};
}

// A mask's run of bits, when it is one run within the pixel's bits.
std::string field_of_mask(std::uint32_t mask, int pixel_bits, BitField& field) {
  // Must come first, as __builtin_ctz is undefined for zero.
  if (mask == 0) return "a BMP with a bit field of zero width";
  // The test for 32 also guards the shift, since shifting a 32-bit value by 32 is undefined.
  if (pixel_bits < 32 && (mask >> pixel_bits) != 0) {
    return "a BMP with a bit field past its pixels' " +
           std::to_string(pixel_bits) + " bits";
  }
  field.shift = __builtin_ctz(mask);
  field.bits = __builtin_popcount(mask);
  // Rebuilds the mask from its lowest bit and its number of set bits; only an unbroken run comes
  // out equal. 0x07E0 gives shift 5 and 6 bits, and 63 << 5 is 0x07E0 again; 0x0500 gives shift 8
  // and 2 bits, hence 0x0300, and is refused. The 64-bit type allows for a mask of all 32 bits.
  const std::uint64_t run = ((std::uint64_t{1} << field.bits) - 1)
                            << field.shift;
  if (run != mask) return "a BMP with a bit field that is not one run of bits";
  return {};
}

std::string read_fields(const uchar* head, std::size_t head_size,
                        const InfoHeader& header, BmpLayout& layout) {
  if (header.bits != 16 && header.bits != 32) return {};
  const bool given = header.compression == BI_BITFIELDS ||
                     header.compression == BI_ALPHABITFIELDS;
  if (!given) {  // 5-5-5 at 16 bits, 8-8-8 at 32
    const int bits = header.bits == 16 ? 5 : 8;
    // Blue lies lowest, so the shifts are 0, 5, 10 at 16 bits and 0, 8, 16 at 32.
    layout.fields = {BitField{0, bits}, BitField{bits, bits},
                     BitField{2 * bits, bits}};
    return {};
  }
  // masks_at is still 0 when a 64-byte OS/2 header names compression 6, which the compression
  // check lets through.
  if (header.masks_at == 0 || head_size < header.masks_at + 12) {
    return "a BMP cut short in its bit fields";
  }
  // Red, green, blue in the file; blue, green, red here.
  for (std::size_t k = 0; k < 3; ++k) {
    const std::uint32_t mask = le32(head + header.masks_at + 4 * k);
    if (std::string why =
            field_of_mask(mask, header.bits, layout.fields[2 - k]);
        !why.empty()) {
      return why;
    }
  }
  return {};
}

// Needs a depth of at most 8 and an offset not before after_headers. Entries the file does not
// supply keep the values of a fresh BmpLayout.
void read_palette(const uchar* head, std::size_t head_size,
                  const InfoHeader& header, BmpLayout& layout) {
  // 2, 16 or 256 entries. A larger count in the header is cut to this, so a 4-bit file claiming
  // 200 colours gets 16.
  const std::size_t most = std::size_t{1} << header.bits;
  std::size_t entries = header.colours_used == 0 || header.colours_used > most
                            ? most
                            : header.colours_used;
  const std::size_t start = after_headers(header);
  // A header with a count of colours is taken at its word, as the library
  // and Pillow take it, even where the pixels' offset falls among the
  // entries; in one without (OS/2's of 12 and 16 bytes), the palette is
  // what lies before the pixels. The file's end cuts either short.
  if (header.size <= 16) {  // the offset is past the headers
    // With a 12-byte header, entries start at 14 + 12 = 26; pixels at 74 leave 48 bytes, which is
    // 16 entries of 3 bytes.
    entries = std::min<std::uint64_t>(
        entries, (layout.offset - start) / header.entry_bytes);
  }
  entries = std::min<std::size_t>(
      entries,
      head_size > start ? (head_size - start) / header.entry_bytes : 0);
  for (std::size_t k = 0; k < entries; ++k) {
    const uchar* entry = head + start + header.entry_bytes * k;
    // Stored blue, green, red, as OpenCV orders them; the fourth byte of a 4-byte entry is
    // ignored.
    layout.palette[k] = cv::Vec3b(entry[0], entry[1], entry[2]);
    if (entry[0] != entry[1] || entry[1] != entry[2]) {
      layout.grey_palette = false;
    }
  }
}

std::string why_size_refused(const InfoHeader& header, BmpLayout& layout) {
  // INT_MIN is refused because its absolute value does not fit the int that layout.height is cast
  // to.
  if (header.width <= 0 || header.height == 0 || header.height == INT_MIN) {
    return "a BMP of " + std::to_string(header.width) + " x " +
           std::to_string(header.height) + " pixels";
  }
  const std::int64_t rows = std::abs(header.height);
  if (std::string why = why_beyond_codec_limits(header.width, rows);
      !why.empty()) {
    return why;
  }
  layout.width = static_cast<int>(header.width);
  layout.height = static_cast<int>(rows);
  layout.bottom_up = header.height > 0;
  return {};
}

std::string why_bits_refused(const InfoHeader& header) {
  switch (header.bits) {
    case 1:
    case 4:
    case 8:
    case 16:
    case 24:
    case 32:
      return {};
    default:
      return "a BMP of " + std::to_string(header.bits) +
             " bits per pixel, which this reader does not know";
  }
}

}  // namespace

// Looks at the signature alone; read_bmp_layout does not check it again.
bool is_bmp(const uchar* head, std::size_t head_size) {
  return head_size >= 2 && head[0] == 'B' && head[1] == 'M';
}

// `head` may be shorter than the file: masks and palette are read as far as head_size reaches,
// while the pixels are only measured against file_size.
std::string read_bmp_layout(const uchar* head, std::size_t head_size,
                            std::uint64_t file_size, BmpLayout& layout) {
  if (head_size < FILE_HEADER_BYTES + 4) {
    return "a BMP cut short in its header";
  }
  const std::uint32_t info_size = le32(head + FILE_HEADER_BYTES);
  if (!known_header_size(info_size)) {
    return "a BMP header of " + std::to_string(info_size) +
           " bytes, which this reader does not know";
  }
  if (head_size < FILE_HEADER_BYTES + info_size) {
    return "a BMP cut short in its header";
  }
  const InfoHeader header = info_header(head + FILE_HEADER_BYTES);
  // Clears what an earlier file left. A refusal after this point can leave the layout partly
  // filled.
  layout = BmpLayout{};
  layout.bits = header.bits;
  layout.offset = le32(head + 10);
  // Depth goes first because the later shifts by header.bits depend on it, and compression goes
  // before the fields so that OS/2's other meaning of 3 never reaches them.
  std::string why = why_bits_refused(header);
  if (why.empty()) why = why_size_refused(header, layout);
  if (why.empty()) why = why_compression_refused(header, layout);
  if (why.empty()) why = read_fields(head, head_size, header, layout);
  if (!why.empty()) return why;
  if (layout.bits <= 8 && header.colours_used > 256) {
    return "a BMP whose palette is said to hold " +
           std::to_string(header.colours_used) + " entries, more than 256";
  }
  if (layout.offset < after_headers(header)) {
    return "a BMP whose pixels start inside its header";
  }
  // Also keeps file_size - layout.offset below from wrapping round.
  if (layout.offset > file_size) {
    return "a BMP cut short: the file ends before its pixels";
  }
  if (layout.bits <= 8) read_palette(head, head_size, header, layout);
  // Run-length coded rows have no length that follows from the header, so only uncompressed pixels
  // can be measured here.
  if (layout.compression == BmpCompression::none &&
      file_size - layout.offset <
          bmp_row_bytes(layout) * static_cast<std::uint64_t>(layout.height)) {
    return "a BMP cut short: the file ends before its last row";
  }
  return {};
}

}  // namespace objcount
