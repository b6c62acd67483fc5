#include "bvscreening.h"

#include <QStandardPaths>

BVScreening::BVScreening(QObject* parent)
    : QObject(parent)
    , m_filePath(QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation) +
                 QStringLiteral("/screening/screening.json"))
{}

BVScreening::~BVScreening() = default;

bool BVScreening::load()
{
    emit configChanged(false);
    return true;
}
