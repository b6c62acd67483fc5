/*
 * Reads DICOM files back for the tests and makes small JPEG and PDF inputs in memory. Two
 * command-line programs are started through run(): dciodvfy, whose output is reduced to its error
 * lines, and dcmdump, whose text values() and value() search by tag. keratometry() takes another
 * way and reads the dataset with DCMTK, giving its numbers as text under the names of
 * keratometryKeys(), so that a test can compare whole maps.
 */
#include "dicomchecks.h"

#include <dcmtk/config/osconfig.h>
#include <dcmtk/dcmdata/dctk.h>

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QPdfWriter>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>

namespace DicomChecks {

namespace {
// A program that cannot be started, or that still runs after 60 seconds, gives a null string. The
// exit code is not looked at.
QString run(const QString& program, const QStringList& arguments)
{
    QProcess process;
    // Standard error is merged in, so a validator line is found whichever channel it was written
    // to.
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    if (!process.waitForFinished(60000))
        return QString();
    return QString::fromUtf8(process.readAll());
}
} // namespace

bool haveValidator()
{
    return !QStandardPaths::findExecutable(QStringLiteral("dciodvfy")).isEmpty();
}

// An empty list means that the file passed.
QStringList validatorErrors(const QString& path)
{
    QStringList errors;
    const QString output = run(QStringLiteral("dciodvfy"), {path});
    for (const QString& line : output.split(QLatin1Char('\n'))) {
        if (line.startsWith(QLatin1String("Error")) && !line.contains(QLatin1String("0x0010,0x2162")))
            errors << line;
    }
    // No output counts as an error, so a validator that is absent or timed out cannot look like a
    // pass.
    if (output.isEmpty())
        errors << QStringLiteral("dciodvfy gave no output");
    return errors;
}

QString dump(const QString& path)
{
    // +L prints long values in full, and -Un leaves UIDs as numbers, so that a SOP class can be
    // compared with its dotted form.
    return run(QStringLiteral("dcmdump"),
               {QStringLiteral("-q"), QStringLiteral("+L"), QStringLiteral("-Un"), path});
}

QStringList values(const QString& dump, const QString& tag)
{
    QStringList found;
    // Group 1 is the whole value field, group 2 the text inside brackets, group 3 a bare token
    // such as a binary number. "(0008,0060) CS [DOC]" gives "DOC" from group 2. The leading blanks
    // let indented lines of nested items match, and the multiline option makes ^ match at every
    // line.
    const QRegularExpression line(QStringLiteral(R"(^\s*\()") + QRegularExpression::escape(tag.toLower()) +
                                      QStringLiteral(R"(\) \w\w (\[(.*)\]|\(no value available\)|=?(\S+)))"),
                                  QRegularExpression::MultilineOption |
                                      QRegularExpression::CaseInsensitiveOption);
    for (const QRegularExpressionMatch& match : line.globalMatch(dump)) {
        // A bracketed value is taken from group 2 even when it is empty; "(no value available)"
        // fills neither group and so adds "".
        if (match.capturedLength(2) > 0 || match.captured(1).startsWith(QLatin1Char('[')))
            found << match.captured(2);
        else
            found << match.captured(3);
    }
    return found;
}

// Gives the first occurrence in file order. An absent tag and an empty element both compare equal
// to ""; values() tells them apart by its size.
QString value(const QString& dump, const QString& tag)
{
    const QStringList found = values(dump, tag);
    return found.isEmpty() ? QString() : found.first();
}

QByteArray jpegPage(int width, int height, const QColor& color)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(color);
    QPainter painter(&image);
    // The bar scales with the page: at 200 by 280 it starts at (25, 35) and measures 100 by 17
    // pixels.
    painter.fillRect(width / 8, height / 8, width / 2, height / 16, Qt::black);
    painter.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPG", 90);
    return bytes;
}

QByteArray pdfDocument(int pages)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    {
        // The inner block ends the painter and then the writer before the bytes are returned,
        // because the PDF is completed when painting ends.
        QPdfWriter writer(&buffer);
        QPainter painter(&writer);
        for (int page = 0; page < pages; ++page) {
            // The writer starts with a page of its own, so three pages need two calls of
            // newPage().
            if (page > 0)
                writer.newPage();
            painter.drawText(200, 200, QStringLiteral("Page %1").arg(page + 1));
        }
    }
    return bytes;
}

// Replaces a file of that name, but makes no folders.
bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The order is part of the contract: a test pairs its expected numbers with these keys by
// position.
const QStringList& keratometryKeys()
{
    static const QStringList keys{"kavgDiopter", "kavgMm", "ck",   "ak",        "pupilSize", "k1Mm",
                                  "k1Diopter",   "a1",     "k2Mm", "k2Diopter", "a2"};
    return keys;
}

// Turns 7.85 into "7.8500", so that values are compared as text and not down to their last bits.
QString fourDecimals(double value)
{
    return QString::number(value, 'f', 4);
}

// Reads the first item of the eye's sequence; a file that does not load, or lacks the sequence,
// gives an empty map. The items belong to the local file object and are valid until the return.
QVariantMap keratometry(const QString& path, bool rightEye)
{
    QVariantMap out;
    DcmFileFormat file;
    DcmItem* eye = nullptr;
    const DcmTagKey sequence = rightEye ? DCM_KeratometryRightEyeSequence : DCM_KeratometryLeftEyeSequence;
    if (file.loadFile(path.toStdString().c_str()).bad() ||
        file.getDataset()->findAndGetSequenceItem(sequence, eye, 0).bad() || !eye)
        return out;
    // Tries double precision first and single precision after it. A null item inserts nothing, so
    // its keys stay absent.
    const auto read = [&out](DcmItem* item, const DcmTagKey& tag, const char* key) {
        Float64 number = 0;
        Float32 single = 0; // FL elements: the cylinder axis, the mean corneal power
        if (item && item->findAndGetFloat64(tag, number).good())
            out.insert(QString::fromLatin1(key), fourDecimals(number));
        else if (item && item->findAndGetFloat32(tag, single).good())
            out.insert(QString::fromLatin1(key), fourDecimals(single));
    };
    read(eye, DCM_AverageCornealPower, "kavgDiopter");
    read(eye, DCM_RadiusOfCurvature, "kavgMm");
    read(eye, DCM_CylinderPower, "ck");
    read(eye, DCM_CylinderAxis, "ak");
    read(eye, DCM_PupilSize, "pupilSize");
    OFString comments;
    if (eye->findAndGetOFString(DCM_ImageComments, comments).good())
        out.insert(QStringLiteral("comments"), QString::fromStdString(comments.c_str()));
    const struct
    {
        DcmTagKey sequence;
        const char* mm;
        const char* diopter;
        const char* axis;
    } meridians[] = {{DCM_FlatKeratometricAxisSequence, "k1Mm", "k1Diopter", "a1"},
                     {DCM_SteepKeratometricAxisSequence, "k2Mm", "k2Diopter", "a2"}};
    for (const auto& meridian : meridians) {
        DcmItem* item = nullptr;
        // Without its sequence a meridian leaves its three keys out, while the other one is still
        // read.
        if (eye->findAndGetSequenceItem(meridian.sequence, item, 0).bad())
            item = nullptr;
        read(item, DCM_RadiusOfCurvature, meridian.mm);
        read(item, DCM_KeratometricPower, meridian.diopter);
        read(item, DCM_KeratometricAxis, meridian.axis);
    }
    return out;
}

} // namespace DicomChecks
