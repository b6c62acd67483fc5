// The field cipher of the enciphered patient columns. The key stream is
// the one shared implementation in common/keystream.h.
#include "dbcontroller.h"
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

// Deciphers hexadecimal text into its plain UTF-8 bytes and decodes them. Returns
// false when the bytes cannot be the UTF-8 of a text that the screens enter: not
// valid UTF-8, or holding a C0 control character other than tab, line feed and
// carriage return, or DEL. encryptField never produces such text from a QString.
bool decipher(const QString& hex, const QString& passphrase, QString* plain)
{
    const QByteArray bytes = KeyStream::apply(QByteArray::fromHex(hex.toLatin1()), passphrase);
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
} // namespace

QString DbController::encryptField(const QString& value, const QString& passphrase)
{
    if (value.isEmpty())
        return QString();
    return QString::fromLatin1(KeyStream::apply(value.toUtf8(), passphrase).toHex());
}

QString DbController::decryptField(QString value, QString passphrase)
{
    if (!looksLikeCipherText(value))
        return value;
    QString plain;
    if (!decipher(value, passphrase, &plain))
        return value;
    return plain;
}

bool DbController::isFieldCipherText(const QString& value, const QString& passphrase)
{
    return looksLikeCipherText(value) && decipher(value, passphrase, nullptr);
}
