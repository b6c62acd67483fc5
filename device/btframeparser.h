#pragma once

#include <QByteArray>

// Cuts the byte stream of one connection to the device into frames, in the raw or
// the legacy framing (BtFrame). A connection starts unconfirmed with a framing hint;
// the first frame that decodes as a device message settles the framing and locks
// it. Compressed raw frames are inflated, legacy frames unwrapped.
//
// Works on bytes alone: the owner appends what arrived and takes steps until more
// bytes are needed. Nothing here reads a socket, keeps time or logs.
class BtFrameParser
{
public:
    enum Framing { Raw = 0, Legacy = 1 };

    enum class Step {
        NeedMore,      // the next frame is not complete
        FrameStarted,  // a valid length word opened a frame (frameLength())
        Frame,         // a complete frame was taken
        InvalidLength, // the length words cannot be followed: everything buffered was dropped
        Undecodable,   // a first frame that decodes in neither framing was dropped
        InflateFailed, // a compressed frame that does not inflate was dropped
    };

    struct Frame
    {
        QByteArray payload;          // a device message: JSON text, a BVDB batch or a BVTF chunk
        Framing framing = Raw;       // the framing it was read in
        bool compressed = false;     // it arrived compressed
        bool settlesFraming = false; // the first frame of the connection: framing() is now locked
    };

    // Hint and lock. setFramingHint changes the framing of an unconfirmed connection
    // only; lockFraming imposes one (and returns whether anything changed).
    void setFramingHint(Framing framing);
    bool lockFraming(Framing framing);
    Framing framing() const { return m_framing; }
    bool isLocked() const { return m_locked; }

    void append(const QByteArray& bytes);
    // The next step of the frame at the head of the stream; *frame is filled on Frame.
    Step next(Frame* frame);

    // The frame being read: its length word (0 when none is open), the bytes of it
    // that arrived after that word, and the bytes it has in all after that word.
    quint32 frameLength() const { return m_blockSize; }
    bool frameCompressed() const { return m_compressed; }
    qint32 innerLength() const { return m_innerLen; }
    qint64 frameBytesReceived() const;
    qint64 frameBytesExpected() const;
    qint64 bufferedBytes() const { return m_buffer.size() - m_pos; }
    // The lengths of the last InvalidLength step (the inner one 0 unless a locked
    // legacy frame's inner length did not fit its outer one).
    quint32 rejectedLength() const { return m_rejectedLength; }
    qint32 rejectedInnerLength() const { return m_rejectedInnerLength; }

    // Ends the frame being read and drops the bytes of it that arrived; bytes of
    // frames not yet opened stay.
    void abandonFrame();
    // Ends the frame being read and drops every byte not yet taken.
    void discardBuffered();
    // A new connection: nothing buffered, the framing unconfirmed (the hint stays).
    void reset();

    // The rules of framing detection.
    int classifyFrameModeFromPrefix(const QByteArray& prefix) const;
    static bool looksLikeLegacyLengthPrefix(quint32 inner, quint32 outer);
    static bool unwrapLegacyQByteArray(const QByteArray& in, QByteArray* out);
    static bool bodyIsExpectedBinary(const QByteArray& body);
    static bool bodyIsExpectedJson(const QByteArray& body);
    static bool bodyDecodesAsServerFrame(const QByteArray& in, QByteArray* out);
    static bool payloadDecodesAsServerFrame(const QByteArray& in, bool allowZlib, QByteArray* out);

private:
    Step readLengthWord();
    Step rejectLengths(quint32 outer, qint32 inner);
    Step nextLockedLegacy(Frame* frame);
    Step nextRawOrUnconfirmed(Frame* frame);
    bool classifyUnconfirmed(Framing* framing);
    bool acceptFirstFrame(Framing framing, const QByteArray& body, QByteArray* payload, Framing* accepted);
    QByteArray take(qint64 count);
    void finishFrame();
    bool lockedLegacy() const { return m_locked && m_framing == Legacy; }

    QByteArray m_buffer;
    qsizetype m_pos = 0; // bytes of m_buffer already taken
    Framing m_framing = Raw;
    bool m_locked = false;
    quint32 m_blockSize = 0;
    bool m_compressed = false;
    QByteArray m_prefix; // the 4 bytes after the length word, once taken
    qint32 m_innerLen = 0;
    bool m_readingLegacy = false; // the open frame is read as a legacy one
    quint32 m_rejectedLength = 0;
    qint32 m_rejectedInnerLength = 0;
};
