#include "fieldcipher.h"

#include "keystream.h"

#include <QStringDecoder>

namespace {
bool isHexDigit(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= u'0' && u <= u'9') || (u >= u'a' && u <= u'f') || (u >= u'A' && u <= u'F');
}

// Non-empty, an even number of characters, every one a hexadecimal digit.
bool looksLikeCipherText(const QString& value)
{
    if (value.isEmpty() || value.size() % 2 != 0)
        return false;
    for (const QChar c : value) {
        if (!isHexDigit(c))
            return false;
    }
    return true;
}
} // namespace

FieldCipher::FieldCipher(const QString& passphrase)
    : m_key(KeyStream::key(passphrase))
{}

QString FieldCipher::encrypt(const QString& value) const
{
    if (value.isEmpty())
        return QString();
    return QString::fromLatin1(KeyStream::applyWithKey(value.toUtf8(), m_key).toHex());
}

QString FieldCipher::decrypt(const QString& value) const
{
    if (!looksLikeCipherText(value))
        return value;
    QString plain;
    if (!decipher(value, &plain))
        return value;
    return plain;
}

bool FieldCipher::isCipherText(const QString& value) const
{
    return looksLikeCipherText(value) && decipher(value, nullptr);
}

// Deciphers hexadecimal text into its plain UTF-8 bytes and decodes them. Returns
// false when the bytes cannot be the UTF-8 of a text that the screens enter: not
// valid UTF-8, or holding a C0 control character other than tab, line feed and
// carriage return, or DEL. encrypt never produces such text from a QString.
bool FieldCipher::decipher(const QString& hex, QString* plain) const
{
    const QByteArray bytes = KeyStream::applyWithKey(QByteArray::fromHex(hex.toLatin1()), m_key);
    for (const char ch : bytes) {
        const auto b = static_cast<unsigned char>(ch);
        if ((b < 0x20 && b != '\t' && b != '\n' && b != '\r') || b == 0x7f)
            return false;
    }
    QStringDecoder decoder(QStringDecoder::Utf8,
                           QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    QString text = decoder(bytes);
    if (decoder.hasError())
        return false;
    if (plain)
        *plain = std::move(text);
    return true;
}
