/*
 * Turns a raw pixel buffer into a complete PNG held in memory. Each row is filtered into one
 * reused buffer and fed to a single zlib stream, so the filtered picture never exists as a whole.
 * The compressed bytes are then framed as one data chunk between the header and end chunks.
 */
#include "pngencoder.h"

#include <zlib.h>

#include <array>
#include <cstring>

namespace PngEncoder {

namespace {

void appendBigEndian(std::vector<std::uint8_t>& out, std::uint32_t value)
{
    // The highest byte goes first: 0x01020304 is appended as 01 02 03 04.
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<std::uint8_t>(value >> shift));
}

void appendChunk(std::vector<std::uint8_t>& out, const char type[4], const std::uint8_t* data,
                 std::size_t size)
{
    appendBigEndian(out, static_cast<std::uint32_t>(size));
    // Taken after the length is written, because the CRC covers the type and data but not the
    // length.
    const std::size_t start = out.size();
    out.insert(out.end(), type, type + 4);
    if (size > 0)
        out.insert(out.end(), data, data + size);
    const uLong crc = crc32(0L, out.data() + start, static_cast<uInt>(out.size() - start));
    appendBigEndian(out, static_cast<std::uint32_t>(crc));
}

// One row in PNG order, with its filter byte in front: each byte less the byte of the
// same channel one pixel to its left.
void filterRow(const std::uint8_t* row, int width, int channels, std::uint8_t* out)
{
    *out++ = 1; // Sub
    // Starting from zero stores the first pixel of a row unchanged.
    std::array<std::uint8_t, 4> left{};
    for (int x = 0; x < width; ++x, row += channels) {
        std::array<std::uint8_t, 4> pixel{row[0], 0, 0, 0};
        if (channels >= 3) {
            pixel = {row[2], row[1], row[0], channels == 4 ? row[3] : std::uint8_t(0)};
        }
        // Differences wrap modulo 256: a 10 following a 250 is stored as 16, and 250 + 16 wraps
        // back to 10.
        for (int c = 0; c < channels; ++c) {
            *out++ = static_cast<std::uint8_t>(pixel[c] - left[c]);
            left[c] = pixel[c];
        }
    }
}

} // namespace

std::vector<std::uint8_t> encode(const std::uint8_t* pixels, int width, int height, int channels,
                                 std::size_t stride)
{
    if (!pixels || width <= 0 || height <= 0 || (channels != 1 && channels != 3 && channels != 4))
        return {};
    const std::size_t rowBytes = 1 + std::size_t(width) * channels;

    z_stream stream{};
    if (deflateInit2(&stream, Z_BEST_SPEED, Z_DEFLATED, 15, 8, Z_RLE) != Z_OK)
        return {};
    // Room for the worst case lets each deflate call take its whole row, and lets the last one
    // finish the stream in a single call.
    std::vector<std::uint8_t> compressed(deflateBound(&stream, uLong(rowBytes * height)));
    stream.next_out = compressed.data();
    stream.avail_out = static_cast<uInt>(compressed.size());
    std::vector<std::uint8_t> row(rowBytes);
    bool ok = true;
    for (int y = 0; y < height && ok; ++y) {
        filterRow(pixels + std::size_t(y) * stride, width, channels, row.data());
        stream.next_in = row.data();
        stream.avail_in = static_cast<uInt>(rowBytes);
        ok = deflate(&stream, y + 1 == height ? Z_FINISH : Z_NO_FLUSH) ==
             (y + 1 == height ? Z_STREAM_END : Z_OK);
    }
    // The buffer is larger than the stream, so this count marks where the compressed data ends.
    const std::size_t deflated = stream.total_out;
    deflateEnd(&stream);
    if (!ok)
        return {};

    std::vector<std::uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    // The three chunks add 12 bytes of framing each and 13 of header data, 49 in all, so 64 avoids
    // reallocation.
    png.reserve(png.size() + deflated + 64);
    std::array<std::uint8_t, 13> header{};
    const std::uint32_t size[2] = {std::uint32_t(width), std::uint32_t(height)};
    for (int i = 0; i < 2; ++i)
        for (int b = 0; b < 4; ++b)
            header[4 * i + b] = static_cast<std::uint8_t>(size[i] >> (24 - 8 * b));
    header[8] = 8;                                           // bits per channel
    header[9] = channels == 1 ? 0 : (channels == 3 ? 2 : 6); // grey, RGB, RGBA
    // header[10..12]: deflate, adaptive filtering, no interlace
    appendChunk(png, "IHDR", header.data(), header.size());
    appendChunk(png, "IDAT", compressed.data(), deflated);
    appendChunk(png, "IEND", nullptr, 0);
    return png;
}

} // namespace PngEncoder
