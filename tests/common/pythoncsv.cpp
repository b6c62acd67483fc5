/*
 * Runs a short Python script that parses the CSV file and prints its records as JSON, then turns
 * that JSON into lists of strings.
 */
#include "pythoncsv.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>

QList<QStringList> PythonCsv::read(const QString& path, QString* error)
{
    // JSON carries line breaks, quotes and commas inside fields unharmed. newline='' leaves line
    // ends to the csv module.
    static const QString script =
        QStringLiteral("import csv, json, sys\n"
                       "with open(sys.argv[1], newline='', encoding='utf-8') as f:\n"
                       "    print(json.dumps(list(csv.reader(f, strict=True))))\n");
    QProcess python;
    python.start(QStringLiteral("python3"), {QStringLiteral("-c"), script, path});
    // Also false when python3 could not be started; errorString() then gives the reason, as
    // standard error is empty.
    if (!python.waitForFinished(30000) || python.exitStatus() != QProcess::NormalExit ||
        python.exitCode() != 0) {
        *error = QStringLiteral("python3: ") + QString::fromUtf8(python.readAllStandardError()) +
                 python.errorString();
        return {};
    }
    QList<QStringList> records;
    for (const QJsonValue& record : QJsonDocument::fromJson(python.readAllStandardOutput()).array()) {
        QStringList fields;
        for (const QJsonValue& field : record.toArray())
            fields << field.toString();
        records << fields;
    }
    return records;
}
