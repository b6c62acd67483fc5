/*
 * Builds the ticketing task's JSON from the form and cleans attachment names. taskBody() uses the
 * form twice: every member goes into the HTML description, and five named members also become
 * custom fields.
 */
#include "wriketask.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QStringList>

#include <algorithm>

namespace {
// A missing member and one that is not a string both give an empty text.
QString formText(const QJsonObject& form, const QString& name)
{
    return form.value(name).toString();
}
} // namespace

QByteArray WrikeTask::taskBody(const QJsonObject& form, const CustomFieldIds& ids)
{
    // Names in code-unit order: upper-case letters before lower-case ones.
    QStringList names = form.keys();
    std::sort(names.begin(), names.end());
    QString description;
    // Escaping comes before the line feeds are replaced; the other way round, the inserted break
    // tags would be escaped too and show as text.
    for (const QString& name : names) {
        // A value's line breaks (the selected issues are one a line) stay line breaks.
        description +=
            QStringLiteral("<b>") + name.toHtmlEscaped() + QStringLiteral(":</b><br>") +
            formText(form, name).toHtmlEscaped().replace(QLatin1Char('\n'), QStringLiteral("<br>")) +
            QStringLiteral("<br><br>");
    }

    const QList<std::pair<QString, QString>> fields = {
        {ids.companyName, formText(form, QStringLiteral("Company name"))},
        {ids.country, formText(form, QStringLiteral("Country"))},
        {ids.productModel, formText(form, QStringLiteral("Product Model"))},
        {ids.customerName, formText(form, QStringLiteral("Name"))},
        {ids.deviceNumber, formText(form, QStringLiteral("Device serial"))},
    };
    QJsonArray customFields;
    for (const auto& [id, value] : fields) {
        // Only a missing id drops a field; an empty value is still sent under its id.
        if (!id.isEmpty())
            customFields.append(QJsonObject{{QStringLiteral("id"), id}, {QStringLiteral("value"), value}});
    }

    const QJsonObject task{
        {QStringLiteral("title"),
         QStringLiteral("Initiate complaint form in servicing app (Throught Duzurarov App)")},
        {QStringLiteral("description"), description},
        {QStringLiteral("customFields"), customFields},
    };
    return QJsonDocument(task).toJson(QJsonDocument::Compact);
}

QString WrikeTask::attachmentFileName(const QString& path)
{
    static const QRegularExpression unsafe(QStringLiteral("[\\r\\n\"'\\\\]"));
    // The directory is cut off first, then the characters are removed: dir/it's.png becomes
    // its.png.
    return QFileInfo(path).fileName().remove(unsafe);
}
