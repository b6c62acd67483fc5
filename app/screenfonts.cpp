/*
 * Adds two font faces from the resources to Qt's font database and makes the regular one the
 * application's font if it loaded.
 */
#include "screenfonts.h"

#include <QApplication>
#include <QFontDatabase>
#include <QResource>

void ScreenFonts::install()
{
    const QString regular = add(QStringLiteral(":/assets/fonts/BentonSansRegular.ttf"));
    // An empty family means the face was not added; the application then keeps the font it has.
    if (!regular.isEmpty())
        QApplication::setFont(QFont(regular));
    add(QStringLiteral(":/assets/fonts/BentonSansPro-Bold.otf"));
}

QString ScreenFonts::add(const QString& resourcePath)
{
    const QResource resource(resourcePath);
    if (!resource.isValid())
        return {};
    // A compressed resource has to be unpacked once; a plain one is used in place.
    const QByteArray data =
        resource.compressionAlgorithm() == QResource::NoCompression
            ? QByteArray::fromRawData(reinterpret_cast<const char*>(resource.data()), resource.size())
            : resource.uncompressedData();
    // Data that holds no font gives the id -1, whose family list is empty.
    const QStringList families =
        QFontDatabase::applicationFontFamilies(QFontDatabase::addApplicationFontFromData(data));
    return families.isEmpty() ? QString() : families.first();
}
