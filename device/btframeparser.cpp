/*
 * Cuts appended bytes into frames, one step per call to next, which the owner repeats until
 * NeedMore. A non-zero m_blockSize marks an open frame: without one a step reads a length word,
 * with one it waits for the body. While the framing is unlocked, a frame is classified by the four
 * bytes after its length word, then tested by whether it decodes as a device message; success
 * locks the framing. m_prefix and m_innerLen hold what was already taken from an incomplete frame,
 * so a later step can resume it.
 */
#include "btframeparser.h"

#include "btcompression.h"
#include "btdatabasecodec.h"
#include "btfiletransfercodec.h"
#include "btframe.h"
#include "devicemessage.h"

#include <QDataStream>
#include <QtEndian>

namespace {
constexpr qint64 kWordSize = 4;
}

// ------------------------------------------------------------------ framing

void BtFrameParser::setFramingHint(Framing framing)
{
    m_framing = framing;
}

bool BtFrameParser::lockFraming(Framing framing)
{
    // Worked out before the members change; locking the same framing a second time returns false.
    const bool changed = !m_locked || m_framing != framing;
    m_framing = framing;
    m_locked = true;
    if (framing == Legacy)
        m_compressed = false;
    return changed;
}

// ------------------------------------------------------------------ buffer

void BtFrameParser::append(const QByteArray& bytes)
{
    if (bytes.isEmpty())
        return;
    // Taken bytes are removed only here. Reading just moves m_pos, so several frames in one buffer
    // do not each shift the rest.
    if (m_pos > 0) {
        m_buffer.remove(0, m_pos);
        m_pos = 0;
    }
    m_buffer.append(bytes);
}

QByteArray BtFrameParser::take(qint64 count)
{
    // mid returns fewer bytes when fewer are there, so callers compare bufferedBytes with the
    // count first.
    const QByteArray bytes = m_buffer.mid(m_pos, count);
    m_pos += bytes.size();
    return bytes;
}

qint64 BtFrameParser::frameBytesReceived() const
{
    // The prefix has already left the buffer and is added back: with 4 prefix bytes taken and 20
    // buffered the result is 24.
    return m_blockSize == 0 ? 0 : m_prefix.size() + bufferedBytes();
}

qint64 BtFrameParser::frameBytesExpected() const
{
    // A legacy frame is complete after its inner length word and payload, whatever
    // its outer length says.
    return m_readingLegacy ? kWordSize + m_innerLen : m_blockSize;
}

void BtFrameParser::finishFrame()
{
    // Zero is what makes next read a length word again. The buffer and m_pos are not touched, so
    // bytes after the frame are kept.
    m_blockSize = 0;
    m_compressed = false;
    m_prefix.clear();
    m_innerLen = 0;
    m_readingLegacy = false;
}

void BtFrameParser::abandonFrame()
{
    if (m_blockSize != 0) {
        m_buffer.clear();
        m_pos = 0;
    }
    finishFrame();
}

void BtFrameParser::discardBuffered()
{
    m_buffer.clear();
    m_pos = 0;
    finishFrame();
}

void BtFrameParser::reset()
{
    discardBuffered();
    // m_framing keeps its value, so the framing of the last connection serves as the hint for the
    // next.
    m_locked = false;
}

// ------------------------------------------------------------------ reading

BtFrameParser::Step BtFrameParser::next(Frame* frame)
{
    if (m_blockSize == 0)
        return readLengthWord();
    if (lockedLegacy())
        return nextLockedLegacy(frame);
    return nextRawOrUnconfirmed(frame);
}

BtFrameParser::Step BtFrameParser::readLengthWord()
{
    // Nothing is consumed until the whole word is there, so a split word is simply read again
    // later.
    if (bufferedBytes() < kWordSize)
        return Step::NeedMore;
    const quint32 word = BtFrame::readLengthWord(m_buffer.constData() + m_pos);
    m_pos += kWordSize;
    if (lockedLegacy()) {
        // The outer length may count the inner length word: N or N + 4.
        if (word < 1 || word > BtFrame::kMaxPayload + kWordSize)
            return rejectLengths(word, 0);
        m_blockSize = word;
        m_compressed = false;
        return Step::FrameStarted;
    }
    // Bit 31 is a flag and not part of the length: 0x80000064 means 100 compressed bytes.
    const quint32 length = word & BtFrame::kLengthMask;
    if (!BtFrame::isValidLength(length))
        return rejectLengths(length, 0);
    m_compressed = (word & BtFrame::kCompressedBit) != 0;
    m_blockSize = length;
    return Step::FrameStarted;
}

BtFrameParser::Step BtFrameParser::rejectLengths(quint32 outer, qint32 inner)
{
    m_rejectedLength = outer;
    m_rejectedInnerLength = inner;
    // Without a usable length the start of the next frame is unknown, so the rest of the buffer
    // cannot be read either. The framing lock stays.
    discardBuffered();
    return Step::InvalidLength;
}

BtFrameParser::Step BtFrameParser::nextLockedLegacy(Frame* frame)
{
    // The inner length is taken as soon as it is there, so that the frame is read
    // whole whether the outer length counts it or not.
    if (m_prefix.size() < kWordSize) {
        if (bufferedBytes() < kWordSize)
            return Step::NeedMore;
        m_prefix = take(kWordSize);
        m_innerLen = qFromBigEndian<qint32>(m_prefix.constData());
        // An inner length of 100 fits an outer one of 100 or 104. A negative value becomes a huge
        // unsigned one and is refused.
        if (!looksLikeLegacyLengthPrefix(quint32(m_innerLen), m_blockSize))
            return rejectLengths(m_blockSize, m_innerLen);
        m_readingLegacy = true;
    }
    if (bufferedBytes() < m_innerLen)
        return Step::NeedMore;
    frame->payload = take(m_innerLen);
    frame->framing = Legacy;
    frame->compressed = false;
    frame->settlesFraming = false;
    finishFrame();
    return Step::Frame;
}

BtFrameParser::Step BtFrameParser::nextRawOrUnconfirmed(Frame* frame)
{
    Framing framing = m_framing;
    if (!m_locked && !classifyUnconfirmed(&framing))
        return Step::NeedMore;
    // Classification may have taken the first four bytes of the body from the buffer. For a raw
    // frame of 100 bytes that leaves 96 to wait for, and the four are put back in front below.
    const bool prefixTaken = m_prefix.size() == kWordSize;
    const bool legacy = framing == Legacy;
    m_readingLegacy = legacy;
    const qint64 needed =
        legacy ? m_innerLen : qMax<qint64>(0, qint64(m_blockSize) - (prefixTaken ? kWordSize : 0));
    if (bufferedBytes() < needed)
        return Step::NeedMore;
    QByteArray body = take(needed);
    if (!legacy && prefixTaken)
        body.prepend(m_prefix);

    frame->settlesFraming = false;
    if (!m_locked) {
        Framing accepted = framing;
        QByteArray payload;
        if (!acceptFirstFrame(framing, body, &payload, &accepted)) {
            // Only this frame is dropped and the framing stays unlocked, so the next frame is
            // tried afresh.
            finishFrame();
            return Step::Undecodable;
        }
        frame->payload = payload;
        frame->framing = accepted;
        // Must be read before lockFraming and finishFrame, which can clear m_compressed.
        frame->compressed = accepted == Raw && m_compressed;
        frame->settlesFraming = true;
        // Binary payloads exist only in the raw framing, whatever wrapped the first one.
        lockFraming(bodyIsExpectedBinary(payload) ? Raw : accepted);
        finishFrame();
        return Step::Frame;
    }

    frame->framing = Raw;
    frame->compressed = m_compressed;
    if (m_compressed) {
        bool ok = false;
        frame->payload = BtCompression::uncompressBounded(body, BtFrame::kMaxPayload, &ok);
        if (!ok || frame->payload.isEmpty()) {
            // The frame's bytes are already taken, so the stream stands at the next length word
            // and reading can go on.
            finishFrame();
            return Step::InflateFailed;
        }
    } else {
        frame->payload = body;
    }
    finishFrame();
    return Step::Frame;
}

bool BtFrameParser::classifyUnconfirmed(Framing* framing)
{
    // Such a frame has no room for an inner length word; waiting for four bytes would reach into
    // the next frame.
    if (m_blockSize >= 1 && m_blockSize <= 3) {
        *framing = Raw;
        return true;
    }
    if (m_prefix.size() < kWordSize) {
        if (bufferedBytes() < kWordSize)
            return false;
        m_prefix = take(kWordSize);
        m_innerLen = qFromBigEndian<qint32>(m_prefix.constData());
    }
    // For example, outer length 100 and prefix 00 00 00 C8: the zero byte suggests legacy, but the
    // inner length 200 exceeds 100, so the frame is read as raw.
    auto classified = Framing(classifyFrameModeFromPrefix(m_prefix));
    // A compressed frame is raw (legacy frames carry no compression bit), and a
    // legacy frame's inner length never exceeds its outer one: otherwise the reader
    // would wait for bytes that belong to later frames.
    if (classified == Legacy && (m_compressed || m_innerLen < 1 || quint32(m_innerLen) > m_blockSize))
        classified = Raw;
    *framing = classified;
    return true;
}

bool BtFrameParser::acceptFirstFrame(Framing framing, const QByteArray& body, QByteArray* payload,
                                     Framing* accepted)
{
    // The classified framing is tried first, the other one only when that fails.
    if (payloadDecodesAsServerFrame(body, framing == Raw && m_compressed, payload)) {
        *accepted = framing;
        return true;
    }
    if (framing == Legacy) {
        // If the frame was raw after all, the four bytes taken as inner length belong to the
        // payload and go back in front.
        if (payloadDecodesAsServerFrame(m_prefix + body, m_compressed, payload) ||
            payloadDecodesAsServerFrame(body, m_compressed, payload)) {
            *accepted = Raw;
            return true;
        }
        return false;
    }
    QByteArray candidate = body;
    QByteArray unwrapped;
    bool unwrappedOk = unwrapLegacyQByteArray(candidate, &unwrapped);
    // With both lengths 100, the body holds the inner word and 96 payload bytes; the last four are
    // still in the buffer.
    if (!unwrappedOk && m_innerLen == qint32(m_blockSize) && bufferedBytes() >= kWordSize) {
        // A legacy frame whose outer length counts only the payload.
        candidate.append(take(kWordSize));
        unwrappedOk = unwrapLegacyQByteArray(candidate, &unwrapped);
    }
    // Unwrapping alone proves little, since other bytes can begin with a fitting length; the
    // content must be a device message too.
    if (unwrappedOk && (bodyIsExpectedBinary(unwrapped) || bodyIsExpectedJson(unwrapped))) {
        *payload = unwrapped;
        *accepted = Legacy;
        return true;
    }
    return false;
}

// ------------------------------------------------------------------ detection rules

int BtFrameParser::classifyFrameModeFromPrefix(const QByteArray& prefix) const
{
    if (prefix.isEmpty())
        return m_framing;
    const auto b0 = quint8(prefix.at(0));
    // 0x5B and 0x7B are '[' and '{', which open JSON text, and 0x78 usually begins a zlib stream.
    // As the top byte of a length each would exceed kMaxPayload, so no valid legacy prefix is
    // lost.
    if (b0 == 0x5B || b0 == 0x78 || b0 == 0x7B)
        return Raw;
    if (prefix.size() < kWordSize)
        return m_framing;
    if (prefix.startsWith("BVDB") || prefix.startsWith("BVTF"))
        return Raw;
    const auto value = qFromBigEndian<qint32>(prefix.constData());
    if (looksLikeLegacyLengthPrefix(quint32(value), m_blockSize))
        return Legacy;
    // Lengths below 16 MiB begin with a zero byte. So does the size in front of most qCompress
    // output, which is why classifyUnconfirmed overrules this for compressed frames.
    if (b0 == 0x00)
        return Legacy;
    return m_framing;
}

bool BtFrameParser::looksLikeLegacyLengthPrefix(quint32 inner, quint32 outer)
{
    return inner >= 1 && inner <= BtFrame::kMaxPayload && (quint64(inner) + 4 == outer || inner == outer);
}

bool BtFrameParser::unwrapLegacyQByteArray(const QByteArray& in, QByteArray* out)
{
    if (!out || in.size() < kWordSize)
        return false;
    QDataStream unwrap(in);
    unwrap.setVersion(QDataStream::Qt_5_0);
    QByteArray array;
    unwrap >> array;
    // A length larger than the bytes present sets the stream's error status. Bytes left over after
    // the array are ignored.
    if (unwrap.status() != QDataStream::Ok || array.isEmpty())
        return false;
    *out = array;
    return true;
}

bool BtFrameParser::bodyIsExpectedBinary(const QByteArray& body)
{
    // A BVTF chunk is recognised by its magic alone; its header and CRC are left to
    // decodeExportChunk.
    return BtDatabaseCodec::isBvdb(body) || BtFileTransferCodec::isBvtf(body);
}

bool BtFrameParser::bodyIsExpectedJson(const QByteArray& body)
{
    bool ok = false;
    DeviceMessage::parseServerMessage(body, &ok);
    return ok;
}

bool BtFrameParser::bodyDecodesAsServerFrame(const QByteArray& in, QByteArray* out)
{
    if (!out || in.isEmpty())
        return false;
    if (!bodyIsExpectedBinary(in) && !bodyIsExpectedJson(in))
        return false;
    *out = in;
    return true;
}

bool BtFrameParser::payloadDecodesAsServerFrame(const QByteArray& in, bool allowZlib, QByteArray* out)
{
    // The bytes are tried as they are before any inflating; when inflating is needed, *out
    // receives the inflated message.
    if (bodyDecodesAsServerFrame(in, out))
        return true;
    if (!allowZlib)
        return false;
    bool ok = false;
    const QByteArray inflated = BtCompression::uncompressBounded(in, BtFrame::kMaxPayload, &ok);
    return ok && !inflated.isEmpty() && bodyDecodesAsServerFrame(inflated, out);
}
