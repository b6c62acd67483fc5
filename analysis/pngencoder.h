#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// Writes 8-bit pictures as PNG with the settings tuned for speed that the detailed-results
// pictures are written with: every row filtered by its left neighbour ("Sub"), deflated
// at the fastest level with run-length matching. Grey, BGR and BGRA rows (OpenCV's and
// QImage's order on little-endian machines) become grey, RGB and RGBA pictures.
namespace PngEncoder {
// `channels` 1, 3 or 4; `stride` the bytes from one row to the next. An empty result
// when the picture is empty, the channel count is not one of those, or zlib fails.
std::vector<std::uint8_t> encode(const std::uint8_t* pixels, int width, int height, int channels,
                                 std::size_t stride);
} // namespace PngEncoder
