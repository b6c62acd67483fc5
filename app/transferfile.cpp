/*
 * Turns a JSON object into a scrambled file and back, and unpacks the first file packaged in such
 * an object. save() and read() work as a pair: the first serialises and then scrambles, the second
 * unscrambles and then parses, and both depend on the same passphrase and the same position in the
 * key stream. Both log a failure and report it through their return value.
 */
#include "transferfile.h"

#include "keystream.h"
#include "savedfile.h"
#include "wholesavefile.h"

#include <QDebug>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>

bool TransferFile::save(const QJsonObject& object, const QString& passphrase, const QString& path,
                        bool append)
{
    const QByteArray text = QJsonDocument(object).toJson(QJsonDocument::Compact);
    // The file is written whole under a temporary name and then takes the real one,
    // so a write that fails half way leaves whatever was there before.
    QByteArray existing;
    // The old bytes are carried over as they are, still scrambled. An append to a path that does
    // not exist yet simply starts a new file.
    if (append && QFile::exists(path)) {
        QFile old(path);
        if (old.open(QIODevice::ReadOnly))
            existing = old.readAll();
        // A short read counts as a failure too: going on with part of the old bytes would replace
        // the file with a truncated copy.
        if (!old.isOpen() || existing.size() != old.size()) {
            qWarning().noquote() << "[Main Controller - saveEncryptedJsonObject] Cannot read:" << path;
            return false;
        }
    }
    WholeSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        qWarning().noquote() << "[Main Controller - saveEncryptedJsonObject] Cannot write:" << path;
        return false;
    }
    // The new text starts in the key stream where the old bytes end. After 100 existing bytes it
    // is scrambled from position 100, so one pass from the file's start unscrambles old and new
    // alike.
    const QByteArray scrambled = KeyStream::apply(text, passphrase, existing.size());
    if (!SavedFile::write(file, existing) || !SavedFile::writeAndCommit(file, scrambled)) {
        file.cancelWriting();
        qWarning().noquote() << "[Main Controller - saveEncryptedJsonObject] Cannot write:" << path;
        return false;
    }
    return true;
}

QJsonObject TransferFile::read(const QString& path, const QString& passphrase)
{
    QByteArray data;
    QFile file(path);
    if (file.open(QIODevice::ReadOnly))
        data = file.readAll();
    else
        qWarning().noquote() << "[Main Controller - decryptFile] Cannot open encrypted file:" << path;
    // A file that could not be opened ends here as well, so it logs both warnings.
    if (data.isEmpty()) {
        qWarning() << "[Main Controller - decryptFile] Encrypted file is empty.";
        return QJsonObject();
    }

    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(KeyStream::apply(data, passphrase), &error);
    // Text that parses but holds an array at the top is refused along with broken JSON.
    if (error.error != QJsonParseError::NoError || !document.isObject()) {
        qWarning().noquote() << "[Main Controller - decryptFile] Decryption succeeded, but JSON is invalid:"
                             << error.errorString();
        return QJsonObject();
    }
    return document.object();
}

bool TransferFile::extractFirstFile(const QJsonObject& config, QByteArray* outBytes, QString* outPath,
                                    QString* outFilename)
{
    if (!outBytes || !outPath || !outFilename)
        return false;
    // A "files" member that is missing or no array reads as an empty list and is refused below.
    const QJsonArray files = config.value(QStringLiteral("files")).toArray();
    if (files.isEmpty() || !files.first().isObject())
        return false;
    const QJsonObject first = files.first().toObject();
    *outPath = first.value(QStringLiteral("path")).toString();
    *outFilename = first.value(QStringLiteral("filename")).toString();
    *outBytes = QByteArray::fromBase64(first.value(QStringLiteral("content")).toString().toUtf8());
    return !outBytes->isEmpty();
}
