#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QString>

// The content of a support ticket on the ticketing service: the task built from the
// service-request form, and the file name under which an attachment travels.
namespace WrikeTask {
// Ids of the task's custom fields, from the ticketing credentials.
struct CustomFieldIds
{
    QString companyName;
    QString country;
    QString productModel;
    QString customerName;
    QString deviceNumber;
};

// The task as compact JSON: title, a description of every form member in name
// order (names and values HTML-escaped, so they arrive as text) and the custom
// fields whose id is known.
QByteArray taskBody(const QJsonObject& form, const CustomFieldIds& ids);

// The last component of `path` without CR, LF, quotes and backslashes, which would
// end or bend the multipart header that carries it.
QString attachmentFileName(const QString& path);
} // namespace WrikeTask
