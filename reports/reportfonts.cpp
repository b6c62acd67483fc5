/*
 * Loads the report's font files from the program's resources and builds the fonts the report is
 * set in. family() triggers the registration on its first call and hands back the cached name or
 * error; font() takes that name as an argument and registers nothing itself, so family() has to
 * come first. The weight and the fallback list are worked out afresh for each font.
 */
#include "reportfonts.h"

#include <QFontDatabase>

namespace ReportFonts {

namespace {
struct Registration
{
    QString family;
    QString error;
};

const char* const kFaceFiles[] = {"LibreFranklin-ExtraBold.ttf", "LibreFranklin-Bold.ttf",
                                  "LibreFranklin-Light.ttf", "LibreFranklin-SemiBold.ttf"};

// Stops at the first face that fails, so the result holds either a family or an error, not both.
Registration registerFaces()
{
    Registration result;
    for (const char* file : kFaceFiles) {
        const QString name = QString::fromLatin1(file);
        const int id = QFontDatabase::addApplicationFont(QStringLiteral(":/assets/fonts/pdf_report/") + name);
        const QStringList families = id < 0 ? QStringList() : QFontDatabase::applicationFontFamilies(id);
        if (families.isEmpty()) {
            result.error = QStringLiteral("The report font %1 could not be loaded").arg(name);
            return {QString(), result.error};
        }
        // The four faces are one family told apart by weight.
        if (!result.family.isEmpty() && families.first() != result.family) {
            result.error =
                QStringLiteral("The report font %1 is not of the family %2").arg(name, result.family);
            return {QString(), result.error};
        }
        result.family = families.first();
    }
    return result;
}

QFont::Weight weightOf(Face face)
{
    switch (face) {
    case Face::ExtraBold:
        return QFont::ExtraBold;
    case Face::Bold:
        return QFont::Bold;
    case Face::Light:
        return QFont::Light;
    case Face::SemiBold:
        return QFont::DemiBold;
    }
    return QFont::Normal;
}
} // namespace

QString family(QString* error)
{
    // Runs once per process, on the first call. A failure is kept as well, so later calls repeat
    // the same error without trying again.
    static const Registration registration = registerFaces();
    if (error)
        *error = registration.error;
    return registration.family;
}

QStringList fallbackFamilies(const QString& languageID)
{
    QStringList cjk = {QStringLiteral("Noto Sans CJK SC"), QStringLiteral("Noto Sans CJK TC"),
                       QStringLiteral("Noto Sans CJK JP")};
    // Shared ideographs come from the first family that has them: "JA" gives the order JP, SC, TC
    // and "ZHT" gives TC, SC, JP; other IDs keep SC first.
    if (languageID == QLatin1String("JA"))
        cjk.move(2, 0);
    else if (languageID == QLatin1String("ZHT"))
        cjk.move(1, 0);
    return QStringList{QStringLiteral("Noto Sans")} + cjk +
           QStringList{QStringLiteral("Noto Sans Arabic"), QStringLiteral("DejaVu Sans")};
}

QFont font(Face face, const QString& family, const QString& languageID)
{
    QFont font;
    font.setFamilies(QStringList{family} + fallbackFamilies(languageID));
    font.setWeight(weightOf(face));
    font.setWordSpacing(-7.0);
    // Latin ligatures ("ff", "fi") have no text of their own in the PDF: a reader that
    // extracts or searches the report's text would lose their letters. Scripts that need
    // shaping (Arabic) are still shaped.
    font.setStyleStrategy(QFont::PreferNoShaping);
    return font;
}

} // namespace ReportFonts
