#pragma once

#include <QObject>
#include <QString>

// The screening configuration store: the guidelines of each category, kept in
// "screening/screening.json" under the application data folder.
class BVScreening : public QObject
{
    Q_OBJECT
public:
    explicit BVScreening(QObject* parent = nullptr);
    ~BVScreening() override;

    QString filePath() const { return m_filePath; }

    Q_INVOKABLE bool load();

signals:
    void fileLoaded(QString filePath);
    void fileSaved(QString filePath);
    void configChanged(bool modified);

private:
    QString m_filePath;
    int m_patientAge = 0;
};
