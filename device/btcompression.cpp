/*
 * Inflates a size-prefixed zlib stream into a buffer that grows as output arrives and stops at a
 * limit. The prefix serves for an early refusal and a first buffer size; the stream itself decides
 * the final length.
 */
#include "btcompression.h"

#include <zlib.h>

#include <algorithm>
#include <limits>

namespace BtCompression {

QByteArray uncompressBounded(QByteArrayView data, qsizetype maxSize, bool* ok)
{
    if (ok)
        *ok = false;
    // The four prefix bytes are read below, so shorter input has to be refused first.
    if (data.size() < 4 || maxSize < 0)
        return {};
    const auto* bytes = reinterpret_cast<const uchar*>(data.data());
    const quint32 announced =
        (quint32(bytes[0]) << 24) | (quint32(bytes[1]) << 16) | (quint32(bytes[2]) << 8) | quint32(bytes[3]);
    if (qsizetype(announced) > maxSize)
        return {};
    if (data.size() == 4) {
        if (announced != 0)
            return {};
        if (ok)
            *ok = true;
        return {};
    }

    z_stream stream{};
    if (inflateInit(&stream) != Z_OK)
        return {};

    // At least one byte, because doubling an empty buffer would never grow it. An announced
    // 1,000,000 starts at 65,536.
    QByteArray out;
    // The announced size is only a hint: start small and grow by doubling, so that a
    // few bytes announcing megabytes do not allocate them.
    out.resize(std::clamp<qsizetype>(qsizetype(announced), 1, 64 * 1024));
    const uchar* next = bytes + 4;
    qsizetype remaining = data.size() - 4;
    qsizetype produced = 0;
    int result = Z_OK;
    while (true) {
        // zlib counts input in a uInt, so larger input is handed over in several pieces.
        if (stream.avail_in == 0 && remaining > 0) {
            const uInt take = uInt(std::min<qsizetype>(remaining, std::numeric_limits<uInt>::max()));
            stream.next_in = const_cast<Bytef*>(next);
            stream.avail_in = take;
            next += take;
            remaining -= take;
        }
        if (produced == out.size()) {
            if (out.size() >= maxSize) { // would inflate past the limit
                result = Z_BUF_ERROR;
                break;
            }
            out.resize(std::min<qsizetype>(maxSize, out.size() * 2));
        }
        const qsizetype room = out.size() - produced;
        const uInt give = uInt(std::min<qsizetype>(room, std::numeric_limits<uInt>::max()));
        stream.next_out = reinterpret_cast<Bytef*>(out.data() + produced);
        stream.avail_out = give;
        result = inflate(&stream, Z_NO_FLUSH);
        produced += qsizetype(give - stream.avail_out);
        if (result == Z_STREAM_END)
            break;
        // There is always output room at this point, so a lack of progress without input means a
        // truncated stream.
        if (result == Z_BUF_ERROR && stream.avail_in == 0 && remaining == 0)
            break; // input ended before the stream did
        if (result != Z_OK && result != Z_BUF_ERROR)
            break; // Z_DATA_ERROR, Z_NEED_DICT, Z_MEM_ERROR, Z_STREAM_ERROR
    }
    // All loop exits are breaks, so zlib's state is released on success and failure alike.
    inflateEnd(&stream);
    // The second test matters when maxSize is 0, since the buffer still starts with one byte.
    if (result != Z_STREAM_END || produced > maxSize)
        return {};
    out.truncate(produced);
    if (ok)
        *ok = true;
    return out;
}

} // namespace BtCompression
