#pragma once

#include <QObject>
#include <QString>
#include <QVariantMap>

// Turns a report request into an ophthalmic DICOM file.
class BVDicomWrapper : public QObject
{
    Q_OBJECT
public:
    explicit BVDicomWrapper(QObject* parent = nullptr);
    ~BVDicomWrapper() override;

    Q_INVOKABLE bool generateDicom(QString outputPath, QVariantMap data);

signals:
    void dicomCreated(bool success, QString message);
};
