#include "bvdicomwrapper.h"

BVDicomWrapper::BVDicomWrapper(QObject* parent)
    : QObject(parent)
{}

BVDicomWrapper::~BVDicomWrapper() = default;

bool BVDicomWrapper::generateDicom(QString outputPath, QVariantMap data)
{
    Q_UNUSED(data);
    const QString message = QStringLiteral("DICOM export is not available in this build: ") + outputPath;
    emit dicomCreated(false, message);
    return false;
}
