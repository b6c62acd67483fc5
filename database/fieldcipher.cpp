// DbController's field-cipher statics, kept for their callers; the cipher itself is
// common/fieldcipher.h, which readers outside the database library use directly.
#include "fieldcipher.h"
#include "dbcontroller.h"

QString DbController::encryptField(const QString& value, const QString& passphrase)
{
    return FieldCipher(passphrase).encrypt(value);
}

QString DbController::decryptField(QString value, QString passphrase)
{
    return FieldCipher(passphrase).decrypt(value);
}

bool DbController::isFieldCipherText(const QString& value, const QString& passphrase)
{
    return FieldCipher(passphrase).isCipherText(value);
}
