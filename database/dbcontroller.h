#pragma once

#include <QObject>
#include <QString>

// Every patient-database operation. One instance lives on its own thread for the
// facade's whole life and stores what the synchronisation hands over.
class DbController : public QObject
{
    Q_OBJECT
public:
    explicit DbController(QString dataDir, QObject* parent = nullptr);
    ~DbController() override;

    QString dataDir() const { return m_dataDir; }
    bool isWorking() const;

public slots:
    void processData();
    void processFrameData();

signals:
    // Status of the job that just ended; empty on success.
    void finished(QString status);

private:
    QString m_dataDir;
};
