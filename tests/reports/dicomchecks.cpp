#include "dicomchecks.h"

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
QString run(const QString& program, const QStringList& arguments)
{
    QProcess process;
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

QStringList validatorErrors(const QString& path)
{
    QStringList errors;
    const QString output = run(QStringLiteral("dciodvfy"), {path});
    for (const QString& line : output.split(QLatin1Char('\n'))) {
        if (line.startsWith(QLatin1String("Error")) && !line.contains(QLatin1String("0x0010,0x2162")))
            errors << line;
    }
    if (output.isEmpty())
        errors << QStringLiteral("dciodvfy gave no output");
    return errors;
}

QString dump(const QString& path)
{
    return run(QStringLiteral("dcmdump"),
               {QStringLiteral("-q"), QStringLiteral("+L"), QStringLiteral("-Un"), path});
}

QStringList values(const QString& dump, const QString& tag)
{
    QStringList found;
    const QRegularExpression line(QStringLiteral(R"(^\s*\()") + QRegularExpression::escape(tag.toLower()) +
                                      QStringLiteral(R"(\) \w\w (\[(.*)\]|\(no value available\)|=?(\S+)))"),
                                  QRegularExpression::MultilineOption |
                                      QRegularExpression::CaseInsensitiveOption);
    for (const QRegularExpressionMatch& match : line.globalMatch(dump)) {
        if (match.capturedLength(2) > 0 || match.captured(1).startsWith(QLatin1Char('[')))
            found << match.captured(2);
        else
            found << match.captured(3);
    }
    return found;
}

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
        QPdfWriter writer(&buffer);
        QPainter painter(&writer);
        for (int page = 0; page < pages; ++page) {
            if (page > 0)
                writer.newPage();
            painter.drawText(200, 200, QStringLiteral("Page %1").arg(page + 1));
        }
    }
    return bytes;
}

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

} // namespace DicomChecks
