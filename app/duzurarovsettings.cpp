#include "duzurarovsettings.h"

#include "languagetable.h"
#include "savedfile.h"
#include "wholefile.h"

#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QSaveFile>
#include <QScopeGuard>
#include <QSettings>
#include <QStorageInfo>
#include <QTemporaryFile>

#include <cerrno>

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

// One key of the file and the value written for it.
struct Entry
{
    QString group;
    QString key;
    QVariant value;

    QString name() const { return group + QLatin1Char('/') + key; }
};

// Every key, in the order of the file.
QList<Entry> entriesOf(const DuzurarovSettings& d)
{
    QList<Entry> entries{
        {kDisplay, "AXIS_PRECISION", d.units.axisPrecision},
        {kDisplay, "CYL_NOTATION", d.units.cylinderNotation},
        {kDisplay, "EYE_NOTATION", d.units.eyeNotation},
        {kDisplay, "DIOPTER_PRECISION", d.units.diopterPrecision},
        {kDisplay, "KERATOMETRY_UNIT", d.units.keratometryUnit},
        {kDisplay, "KERATOMETRIC_INDEX", d.units.keratometryIndex},
        {kDisplay, "MATCH_CURRENT_DEVICE", d.units.matchCurrentDevice},
        {kDisplay, "VA_NOTATION", d.units.vaNotation},
        {kPdf, "STORE_NAME", d.pdfReport.storeName},
        {kPdf, "STORE_ADDRESS", d.pdfReport.storeAddress},
        {kPdf, "STORE_LOGO_DIR", d.pdfReport.storeLogoDir},
        {kPdf, "VISUAL_EXAM_HANDLE_1", d.pdfReport.visualExamHandle1},
        {kPdf, "VISUAL_EXAM_HANDLE_2", d.pdfReport.visualExamHandle2},
        {kPdf, "CUSTOM_MESSAGE", d.pdfReport.customMessage},
        {kPdf, "CUSTOM_MESSAGE_CHECK", d.pdfReport.customMessageCheck},
        {kGeneral, "LANGUAGE", d.currentLanguage},
        {kGeneral, "DATA_PROTECTION_POLICY", d.dataUsagePolicy},
    };
    const QStringList codes = LanguageTable::codes();
    for (int i = 0; i < codes.size(); ++i)
        entries.append({kValidation, codes[i], d.languageValidation.value(i, 0)});
    entries.append({kValidation, "languageVersion", d.languageVersion});
    entries.append({kScreening, "SCREENING_MODE", d.screeningMode});
    entries.append({kScreening, "SCREENING_POP_UP", d.screeningPopUp});
    return entries;
}

// Whether the file at `path` holds every entry as written. QSettings reads each value back
// as text: it is taken in the type it was written in and compared as text (so that a
// number that is no number equals itself).
bool holdsEntries(const QString& path, const QList<Entry>& entries)
{
    const QSettings s(path, QSettings::IniFormat);
    if (s.status() != QSettings::NoError)
        return false;
    for (const Entry& entry : entries) {
        QVariant read = s.value(entry.name());
        if (!read.isValid() || !read.convert(entry.value.metaType()) ||
            read.toString() != entry.value.toString())
            return false;
    }
    return true;
}

// The system's error of a write in the settings' folder of `size` bytes: QSettings keeps
// none of its own. The write is given up, so nothing under `path` changes. Empty when it
// went through.
QString errorOfAWriteAt(const QString& path, qint64 size)
{
    QSaveFile probe(path);
    if (!probe.open(QIODevice::WriteOnly))
        return probe.errorString();
    // A write taken in part is named by the write of the rest, in the cancellation.
    if (!SavedFile::write(probe, QByteArray(size, '\n')) || !probe.flush())
        return SavedFile::cancel(probe);
    probe.cancelWriting();
    return QString();
}

// Whether the disk of `folder` has less room than a save of `size` bytes takes at once:
// QSettings's lock file and its own scratch file beside the copy of the current file.
bool lacksRoomFor(const QString& folder, qint64 size)
{
    const QStorageInfo disk(folder);
    return disk.isValid() && disk.isReady() &&
           disk.bytesAvailable() < size + 4 * qMax(disk.blockSize(), 4096);
}

// The text QSettings makes of the current file's bytes `current` with `entries` set over
// them, so that the entries the program does not write stay. QSettings may report a file
// the disk took only in part as written (Qt 6.4: NoError and an empty file): it writes a
// scratch file beside settings.ini, which is read back under another name (never from
// QSettings's cache of the one it wrote). False when it could not be written whole;
// `error` then gets the system's error of a write as large, where one fails.
bool settingsText(const QString& path, const QByteArray& current, const QList<Entry>& entries, qint64 size,
                  QByteArray* text, QString* error)
{
    const QString folder = QFileInfo(path).absolutePath();
    QTemporaryFile reserved(folder + QStringLiteral("/.settings-XXXXXX.ini"));
    if (!reserved.open()) {
        *error = reserved.errorString();
        return false;
    }
    if (!SavedFile::write(reserved, current) || !reserved.flush()) {
        *error = SavedFile::writeError(reserved);
        return false;
    }
    reserved.close();
    const QString scratch = reserved.fileName();
    const QString readBack = scratch + QStringLiteral(".read");
    const auto removeScratch = qScopeGuard([&readBack] { QFile::remove(readBack); });

    bool written = false;
    {
        QSettings s(scratch, QSettings::IniFormat);
        for (const Entry& entry : entries)
            s.setValue(entry.name(), entry.value);
        s.sync();
        written = s.status() == QSettings::NoError;
    }
    if (written && QFile::rename(scratch, readBack) && holdsEntries(readBack, entries)) {
        QFile file(readBack);
        written = file.open(QIODevice::ReadOnly);
        *text = file.readAll();
        written = written && file.error() == QFileDevice::NoError && text->size() == file.size();
    } else {
        written = false;
    }
    if (!written)
        *error = errorOfAWriteAt(path, size);
    return written;
}

// Reads the settings file at `path` whole into `bytes`; a file that is not there reads as
// empty. False, with the system's text of why in `error`, when it is there and cannot be read.
bool readCurrent(const QString& path, QByteArray* bytes, QString* error)
{
    QFile file(path);
    if (!file.exists())
        return true;
    if (!file.open(QIODevice::ReadOnly)) {
        *error = file.errorString();
        return false;
    }
    *bytes = file.readAll();
    if (file.error() != QFileDevice::NoError || bytes->size() != file.size()) {
        *error = file.errorString();
        return false;
    }
    return true;
}

// Writes the settings through a scratch file, then over settings.ini whole.
bool saveEntries(const QString& path, const QList<Entry>& entries, QString* error)
{
    // A file that cannot be read is not written over: the entries it holds would go.
    QByteArray current;
    if (!readCurrent(path, &current, error))
        return false;
    // A write that fails where a write as large then goes through met a disk that had room
    // again a moment later (another writer's file went): the save is tried once more.
    constexpr int kAttempts = 2;
    qint64 size = current.size();
    for (const Entry& entry : entries)
        size += (entry.name() + QLatin1Char('=') + entry.value.toString()).toUtf8().size() + 1;
    for (int attempt = 1; attempt <= kAttempts; ++attempt) {
        error->clear();
        QByteArray text;
        if (settingsText(path, current, entries, size, &text, error))
            return WholeFile::write(path, text, error);
        if (!error->isEmpty())
            return false;
    }
    // A save takes several files at once, a write as large only one: a disk without room
    // for them all is full for the settings.
    *error = lacksRoomFor(QFileInfo(path).absolutePath(), size)
                 ? qt_error_string(ENOSPC)
                 : QStringLiteral("the settings written could not be read back");
    return false;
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

bool DuzurarovSettings::save(const QString& path, const DuzurarovSettings& d, QString* error)
{
    const QList<Entry> entries = entriesOf(d);
    QString why;
    const bool saved = saveEntries(path, entries, &why);
    if (!saved && error)
        *error = why;
    return saved;
}
