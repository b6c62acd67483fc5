// libFuzzer target: the frame parser that cuts the radio link's byte stream into frames.
// The first byte chooses the framing hint and whether a framing is imposed at the
// start, the second the size of the pieces in which the rest arrives.
// Properties checked beyond "no crash, no out-of-bounds read, no UB":
//  - every frame carries a payload of 1 to 16 MiB and closes its frame;
//  - the parser never holds more bytes than it was given;
//  - only the first frame of an unconfirmed connection settles the framing, which is
//    locked from then on.
#include "btframe.h"
#include "btframeparser.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    const uint8_t setup = data[0];
    const qsizetype piece = qsizetype(data[1] % 64) + 1;
    const QByteArray stream(reinterpret_cast<const char*>(data + 2), qsizetype(size - 2));

    BtFrameParser parser;
    parser.setFramingHint(setup & 1 ? BtFrameParser::Legacy : BtFrameParser::Raw);
    if (setup & 2)
        parser.lockFraming(setup & 4 ? BtFrameParser::Legacy : BtFrameParser::Raw);

    qint64 fed = 0;
    for (qsizetype at = 0; at < stream.size(); at += piece) {
        const QByteArray bytes = stream.mid(at, piece);
        parser.append(bytes);
        fed += bytes.size();
        for (;;) {
            const bool lockedBefore = parser.isLocked();
            BtFrameParser::Frame frame;
            const BtFrameParser::Step step = parser.next(&frame);
            if (parser.bufferedBytes() < 0 || parser.bufferedBytes() > fed)
                std::abort();
            if (step == BtFrameParser::Step::NeedMore)
                break;
            if (step != BtFrameParser::Step::Frame)
                continue;
            if (frame.payload.isEmpty() || frame.payload.size() > qsizetype(BtFrame::kMaxPayload))
                std::abort();
            if (parser.frameLength() != 0 || !parser.isLocked() || frame.settlesFraming == lockedBefore)
                std::abort();
        }
    }
    return 0;
}
