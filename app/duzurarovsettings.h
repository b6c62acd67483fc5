#pragma once

#include "t_pdfreport.h"
#include "t_unitdisplayoptions.h"

#include <QList>
#include <QString>

class QLocale;

// The application's own settings as stored in settings.ini (five groups).
struct DuzurarovSettings
{
    t_UnitDisplayOptions units;
    t_PdfReport pdfReport;
    QString currentLanguage;
    int dataUsagePolicy = 0;
    QList<int> languageValidation = QList<int>(17, 0); // in LanguageTable order
    QString languageVersion = QStringLiteral("0.0");
    bool screeningMode = false;
    bool screeningPopUp = false;

    // The values a new settings folder starts with; the language follows the locale.
    static DuzurarovSettings defaults(const QLocale& locale);

    // Reads the whole file; keys that are missing read as their documented fallbacks.
    // False when the file does not exist (nothing is read then).
    static bool load(const QString& path, DuzurarovSettings& out);

    // Writes every key, the whole file or nothing: an older file keeps its bytes when the
    // new one cannot be written whole. False then, with why in `error` (the system's text
    // of its error where it gave one: a full disk, a file past the size limit).
    static bool save(const QString& path, const DuzurarovSettings& settings, QString* error = nullptr);
};
