#include "transferfile.h"

#include "keystream.h"

#include <QDebug>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>

bool TransferFile::save(const QJsonObject& object, const QString& passphrase, const QString& path,
                        bool append)
{
    const QByteArray text = QJsonDocument(object).toJson(QJsonDocument::Compact);
    QFile file(path);
    const QIODevice::OpenMode mode =
        QIODevice::WriteOnly | (append ? QIODevice::Append : QIODevice::Truncate);
    if (!file.open(mode)) {
        qWarning().noquote() << "[Main Controller - saveEncryptedJsonObject] Cannot write:" << path;
        return false;
    }
    const qint64 offset = append ? file.size() : 0;
    const QByteArray scrambled = KeyStream::apply(text, passphrase, offset);
    return file.write(scrambled) == scrambled.size();
}

QJsonObject TransferFile::read(const QString& path, const QString& passphrase)
{
    QByteArray data;
    QFile file(path);
    if (file.open(QIODevice::ReadOnly))
        data = file.readAll();
    else
        qWarning().noquote() << "[Main Controller - decryptFile] Cannot open encrypted file:" << path;
    if (data.isEmpty()) {
        qWarning() << "[Main Controller - decryptFile] Encrypted file is empty.";
        return QJsonObject();
    }

    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(KeyStream::apply(data, passphrase), &error);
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
    const QJsonArray files = config.value(QStringLiteral("files")).toArray();
    if (files.isEmpty() || !files.first().isObject())
        return false;
    const QJsonObject first = files.first().toObject();
    *outPath = first.value(QStringLiteral("path")).toString();
    *outFilename = first.value(QStringLiteral("filename")).toString();
    *outBytes = QByteArray::fromBase64(first.value(QStringLiteral("content")).toString().toUtf8());
    return !outBytes->isEmpty();
}
