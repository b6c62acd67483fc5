#include "duzurarovsettings.h"

#include "languagetable.h"

#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QSettings>

namespace {
const char* kDisplay = "DISPLAY_CONFIGURATION";
const char* kPdf = "PDF_REPORT";
const char* kGeneral = "GENERAL_CONFIGURATION";
const char* kValidation = "LANGUAGE_VALIDATION";
const char* kScreening = "SCREENING";

int readInt(const QSettings& s, const char* key, int fallback)
{
    return s.value(QLatin1String(key), fallback).toInt();
}
} // namespace

DuzurarovSettings DuzurarovSettings::defaults(const QLocale& locale)
{
    DuzurarovSettings d;
    d.units = {0, 1, 0, 0, 0, 3, 0, 0};
    d.pdfReport = t_PdfReport{};
    d.pdfReport.visualExamHandle2 = 1.0;
    d.currentLanguage = LanguageTable::codeForLocale(locale);
    return d;
}

bool DuzurarovSettings::load(const QString& path, DuzurarovSettings& out)
{
    if (!QFileInfo::exists(path))
        return false;

    QSettings s(path, QSettings::IniFormat);
    DuzurarovSettings r;

    s.beginGroup(QLatin1String(kDisplay));
    r.units.axisPrecision = readInt(s, "AXIS_PRECISION", 1);
    r.units.cylinderNotation = readInt(s, "CYL_NOTATION", 0);
    r.units.eyeNotation = readInt(s, "EYE_NOTATION", 0);
    r.units.diopterPrecision = readInt(s, "DIOPTER_PRECISION", 0);
    r.units.keratometryUnit = readInt(s, "KERATOMETRY_UNIT", 0);
    r.units.keratometryIndex = static_cast<int>(s.value(QStringLiteral("KERATOMETRIC_INDEX"), 0).toDouble());
    r.units.matchCurrentDevice = s.value(QStringLiteral("MATCH_CURRENT_DEVICE"), 0).toBool() ? 1 : 0;
    r.units.vaNotation = readInt(s, "VA_NOTATION", 0);
    s.endGroup();

    s.beginGroup(QLatin1String(kPdf));
    r.pdfReport.storeName = s.value(QStringLiteral("STORE_NAME")).toString();
    r.pdfReport.storeAddress = s.value(QStringLiteral("STORE_ADDRESS")).toString();
    r.pdfReport.storeLogoDir = s.value(QStringLiteral("STORE_LOGO_DIR")).toString();
    r.pdfReport.visualExamHandle1 = s.value(QStringLiteral("VISUAL_EXAM_HANDLE_1"), 1.0).toDouble();
    r.pdfReport.visualExamHandle2 = s.value(QStringLiteral("VISUAL_EXAM_HANDLE_2"), 1.0).toDouble();
    r.pdfReport.customMessage = s.value(QStringLiteral("CUSTOM_MESSAGE")).toString();
    r.pdfReport.customMessageCheck = readInt(s, "CUSTOM_MESSAGE_CHECK", 0);
    s.endGroup();

    s.beginGroup(QLatin1String(kGeneral));
    r.currentLanguage = s.value(QStringLiteral("LANGUAGE")).toString();
    r.dataUsagePolicy = readInt(s, "DATA_PROTECTION_POLICY", 0);
    s.endGroup();

    s.beginGroup(QLatin1String(kValidation));
    const QStringList codes = LanguageTable::codes();
    for (int i = 0; i < codes.size(); ++i)
        r.languageValidation[i] = s.value(codes[i], 0).toInt();
    r.languageVersion = s.value(QStringLiteral("languageVersion"), QStringLiteral("0.0")).toString();
    s.endGroup();

    s.beginGroup(QLatin1String(kScreening));
    r.screeningMode = s.value(QStringLiteral("SCREENING_MODE"), false).toBool();
    r.screeningPopUp = s.value(QStringLiteral("SCREENING_POP_UP"), false).toBool();
    s.endGroup();

    out = r;
    return true;
}

bool DuzurarovSettings::save(const QString& path, const DuzurarovSettings& d)
{
    if (!QFileInfo::exists(path)) {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            return false;
        file.close();
    }

    QSettings s(path, QSettings::IniFormat);

    s.beginGroup(QLatin1String(kDisplay));
    s.setValue(QStringLiteral("AXIS_PRECISION"), d.units.axisPrecision);
    s.setValue(QStringLiteral("CYL_NOTATION"), d.units.cylinderNotation);
    s.setValue(QStringLiteral("EYE_NOTATION"), d.units.eyeNotation);
    s.setValue(QStringLiteral("DIOPTER_PRECISION"), d.units.diopterPrecision);
    s.setValue(QStringLiteral("KERATOMETRY_UNIT"), d.units.keratometryUnit);
    s.setValue(QStringLiteral("KERATOMETRIC_INDEX"), d.units.keratometryIndex);
    s.setValue(QStringLiteral("MATCH_CURRENT_DEVICE"), d.units.matchCurrentDevice);
    s.setValue(QStringLiteral("VA_NOTATION"), d.units.vaNotation);
    s.endGroup();

    s.beginGroup(QLatin1String(kPdf));
    s.setValue(QStringLiteral("STORE_NAME"), d.pdfReport.storeName);
    s.setValue(QStringLiteral("STORE_ADDRESS"), d.pdfReport.storeAddress);
    s.setValue(QStringLiteral("STORE_LOGO_DIR"), d.pdfReport.storeLogoDir);
    s.setValue(QStringLiteral("VISUAL_EXAM_HANDLE_1"), d.pdfReport.visualExamHandle1);
    s.setValue(QStringLiteral("VISUAL_EXAM_HANDLE_2"), d.pdfReport.visualExamHandle2);
    s.setValue(QStringLiteral("CUSTOM_MESSAGE"), d.pdfReport.customMessage);
    s.setValue(QStringLiteral("CUSTOM_MESSAGE_CHECK"), d.pdfReport.customMessageCheck);
    s.endGroup();

    s.beginGroup(QLatin1String(kGeneral));
    s.setValue(QStringLiteral("LANGUAGE"), d.currentLanguage);
    s.setValue(QStringLiteral("DATA_PROTECTION_POLICY"), d.dataUsagePolicy);
    s.endGroup();

    s.beginGroup(QLatin1String(kValidation));
    const QStringList codes = LanguageTable::codes();
    for (int i = 0; i < codes.size(); ++i)
        s.setValue(codes[i], d.languageValidation.value(i, 0));
    s.setValue(QStringLiteral("languageVersion"), d.languageVersion);
    s.endGroup();

    s.beginGroup(QLatin1String(kScreening));
    s.setValue(QStringLiteral("SCREENING_MODE"), d.screeningMode);
    s.setValue(QStringLiteral("SCREENING_POP_UP"), d.screeningPopUp);
    s.endGroup();

    s.sync();
    return s.status() == QSettings::NoError;
}
