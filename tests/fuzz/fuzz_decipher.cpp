// libFuzzer target: the pairing-challenge decipher, in byte and
// Base64 text form, and the bounded inflation behind its compression flag.
// Properties checked beyond "no crash, no out-of-bounds read, no UB, bounded memory":
//  - lastStatus stays one of 0 to 3, and a failure status comes with an empty result;
//  - the input, taken as a plaintext, enciphers and deciphers back to itself.
#include "btcompression.h"
#include "communicationencryption.h"

#include <QtGlobal>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {
constexpr quint64 kKey = 0x5A3C96E1B4D2F078ULL; // DeploymentSettings::defaultPairingKey

void silent(QtMsgType, const QMessageLogContext&, const QString&) {}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    qInstallMessageHandler(silent); // the cipher's warnings would only slow the run
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));
    CommunicationEncryption cipher;
    cipher.setKey(kKey);

    const QByteArray plain = cipher.decryptToByteArray(bytes);
    const int status = cipher.lastStatus();
    if (status < 0 || status > 3 || (status != 0 && !plain.isEmpty()))
        std::abort();
    if (plain.size() > BtCompression::kMaxFrameSize + qsizetype(size))
        std::abort();

    (void)cipher.decryptToString(QString::fromLatin1(bytes));
    (void)BtCompression::uncompressBounded(bytes, 1 << 20);

    const QByteArray enciphered = cipher.encryptToByteArray(QByteArray(bytes.constData(), bytes.size()));
    if (cipher.decryptToByteArray(enciphered) != bytes || cipher.lastStatus() != 0)
        std::abort();
    return 0;
}
