"""BMP files of every kind, written byte by byte from the pixels they hold,
for what no tool writes (top-down rows, RLE deltas, short palettes, any
bit fields, OS/2 headers, broken files) and for the pixels a test expects.

Pixels are numpy arrays: indices (H x W, uint8) for palette kinds, or
blue, green, red (H x W x 3, uint8) for the others. Rows are given top
first; the file holds them bottom-up unless top_down.
"""

import struct

import numpy as np


def stride(width, bits):
    return (width * bits + 31) // 32 * 4


def pack_indices(row, bits):
    """One row of palette indices packed at 1, 4 or 8 bits, padded."""
    out = bytearray(stride(len(row), bits))
    per_byte = 8 // bits
    for j, value in enumerate(row):
        shift = 8 - bits * (j % per_byte + 1)
        out[j // per_byte] |= (int(value) & ((1 << bits) - 1)) << shift
    return bytes(out)


def mask_shift(mask):
    shift = 0
    while mask and not (mask >> shift) & 1:
        shift += 1
    return shift


def pack_fields(picture, bits, masks):
    """Rows of 16- or 32-bit pixels with the given masks (red, green, blue
    and alpha, each a contiguous run of bits or 0); each colour is scaled
    from 8 bits to its field's width by dropping low bits. Alpha, when
    there is a field for it, is all ones."""
    height, width = picture.shape[:2]
    words = np.zeros((height, width), np.uint64)
    for channel, mask in zip((2, 1, 0), masks[:3]):
        if not mask:
            continue
        shift = mask_shift(mask)
        width_bits = bin(mask).count("1")
        value = picture[:, :, channel].astype(np.uint64)
        if width_bits <= 8:
            value >>= np.uint64(8 - width_bits)
        else:
            value <<= np.uint64(width_bits - 8)
        words |= value << np.uint64(shift)
    if len(masks) > 3 and masks[3]:
        words |= np.uint64(masks[3])
    dtype = "<u2" if bits == 16 else "<u4"
    rows = []
    for i in range(height):
        data = words[i].astype(dtype).tobytes()
        rows.append(data + bytes(stride(width, bits) - len(data)))
    return rows


def expected_fields(picture, masks):
    """What a reader makes of pack_fields' pixels: each field of n bits
    scaled to 8 as floor(v * 255 / (2^n - 1))."""
    out = np.zeros(picture.shape[:2] + (3,), np.uint8)
    for channel, mask in zip((2, 1, 0), masks[:3]):
        width_bits = bin(mask).count("1")
        value = picture[:, :, channel].astype(np.int64)
        if width_bits <= 8:
            value >>= 8 - width_bits
        else:
            value <<= width_bits - 8
        out[:, :, channel] = value * 255 // ((1 << width_bits) - 1)
    return out


def pack_rgb(picture, bits):
    rows = []
    height, width = picture.shape[:2]
    for i in range(height):
        if bits == 24:
            data = picture[i].tobytes()
        else:  # 32 bits: blue, green, red and a spare byte
            data = np.dstack([picture[i:i + 1], np.zeros((1, width, 1), np.uint8)]).tobytes()
        rows.append(data + bytes(stride(width, bits) - len(data)))
    return rows


def rle8_rows(indices, top_down=False):
    """RLE8 of the picture, in the file's order of rows: runs where values
    repeat, absolute runs elsewhere, an end of line after each row and the
    end of the picture."""
    return _rle(indices if top_down else indices[::-1], 8)


def rle4_rows(indices, top_down=False):
    return _rle(indices if top_down else indices[::-1], 4)


def _rle(indices, bits):
    out = bytearray()
    for row in indices:
        out += _rle_row([int(v) for v in row], bits)
        out += b"\x00\x00"
    out[-2:] = b"\x00\x01"
    return [bytes(out)]


def _rle_row(row, bits):
    out = bytearray()
    j = 0
    n = len(row)
    while j < n:
        run = 1
        if bits == 8:
            while j + run < n and run < 255 and row[j + run] == row[j]:
                run += 1
        else:  # pairs of nibbles that repeat
            while (j + run < n and run < 255 and
                   row[j + run] == row[j + (run % 2)]):
                run += 1
        if run >= 3 or n - j < 3:
            if bits == 8:
                out += bytes([run, row[j]])
            else:
                second = row[j + 1] if run > 1 else 0
                out += bytes([run, (row[j] << 4) | second])
            j += run
            continue
        # An absolute run up to the next repeat, at least 3 long.
        end = j + 3
        while end < n and end - j < 255 and not (
                end + 2 < n and row[end] == row[end + 1] == row[end + 2]):
            end += 1
        chunk = row[j:end]
        out += bytes([0, len(chunk)])
        if bits == 8:
            data = bytes(chunk)
        else:
            padded = chunk + [0] * (len(chunk) % 2)
            data = bytes((padded[k] << 4) | padded[k + 1]
                         for k in range(0, len(padded), 2))
        out += data + bytes(len(data) % 2)
        j = end
    return bytes(out)


def bmp(width, height, bits, rows, *, header=40, compression=0,
        palette=None, masks=None, masks_after_header=False, top_down=False,
        colours_used=None, offset=None, os2_entries=False):
    """A BMP file. `rows` are the stored rows, top first (or one bytes
    object of compressed data); `palette` is a list of (blue, green, red);
    `masks` go into a header of 52 bytes or more, or after a 40-byte one
    when masks_after_header."""
    compressed = compression in (1, 2) and header != 12
    data = b"".join(rows if top_down or compressed else rows[::-1])
    if header == 12:
        info = struct.pack("<IHHHH", 12, width, height, 1, bits)
    else:
        signed_height = -height if top_down else height
        info = struct.pack("<IiiHH", header, width, signed_height, 1, bits)
        if header > 16:
            used = len(palette) if colours_used is None and palette else (colours_used or 0)
            info += struct.pack("<IIiiII", compression, len(data), 2835, 2835,
                                used, 0)
        if header >= 52 and masks:
            info += struct.pack("<" + "I" * min(len(masks), (header - 40) // 4),
                                *masks[:(header - 40) // 4])
        info += bytes(header - len(info))
    extra = b""
    if masks_after_header and masks:
        extra = struct.pack("<" + "I" * len(masks), *masks)
    table = b""
    for blue, green, red in palette or []:
        table += bytes([blue, green, red]) + (b"" if header == 12 and not os2_entries else b"\x00")
    start = 14 + len(info) + len(extra) + len(table)
    if offset is None:
        offset = start
    body = info + extra + table + bytes(max(0, offset - start))
    size = 14 + len(body) + len(data)
    return b"BM" + struct.pack("<IHHI", size, 0, 0, offset) + body + data


def through_palette(indices, palette):
    """Blue, green, red of each index; black past the palette."""
    table = np.zeros((256, 3), np.uint8)
    table[:len(palette)] = np.array(palette, np.uint8).reshape(-1, 3)
    return table[indices]
