#include "dbcontroller.h"

DbController::DbController(QString dataDir, QObject* parent)
    : QObject(parent)
    , m_dataDir(std::move(dataDir))
{}

DbController::~DbController() = default;

bool DbController::isWorking() const
{
    return false;
}

void DbController::processData()
{
    emit finished(QString());
}

void DbController::processFrameData()
{
    emit finished(QString());
}
