#pragma once

#include "bvdicom.h"

#include <QObject>
#include <QString>
#include <QVariantMap>

// Turns a DICOM input map into one ophthalmic DICOM file. The facade keeps one on a
// thread of its own and queues each request to generateDicom; the screens may create
// idle ones (DicomLib 1.0). The first construction in the process routes the DICOM
// logger into the Qt log and makes sure the toolkit has its data dictionary, copying
// the bundled one into the application data folder when the toolkit has none.
class BVDicomWrapper : public QObject
{
    Q_OBJECT
public:
    explicit BVDicomWrapper(QObject* parent = nullptr);
    ~BVDicomWrapper() override;

    // Writes one file; the outcome also arrives as dicomCreated.
    Q_INVOKABLE bool generateDicom(QString outputPath, QVariantMap data);

    // Reads no state of the object: missing keys give the records' defaults.
    BVDicomData convertToBVDicomData(const QVariantMap& data) const;

    // Where the bundled dictionary is copied to.
    static QString dictionaryPath();

signals:
    void progressChanged(int percentage, QString stage);
    // writeError: the system's text of why the file could not be saved, when it says.
    void dicomCreated(bool success, QString message, QString writeError);

private:
    static bool installLoggerHook();
    static bool prepareDictionary();
};
