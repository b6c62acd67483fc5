#pragma once

#include <QObject>
#include <QString>

class BVScreening;

// Runs the screening of many records on worker threads.
class ScreeningController : public QObject
{
    Q_OBJECT
public:
    explicit ScreeningController(BVScreening* screening, QObject* parent = nullptr);
    ~ScreeningController() override;

    void setDbPath(const QString& path) { m_dbPath = path; }
    QString dbPath() const { return m_dbPath; }

private:
    BVScreening* m_screening = nullptr;
    QString m_dbPath;
};
