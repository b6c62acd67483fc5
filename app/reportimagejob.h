#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantList>
#include <QVariantMap>

class DetailedResults;
class QThread;

// The pictures of one eye that a report shows (letter simulations, wavefront maps),
// made by a detailed-results job on a thread of its own into the images folder. The
// job's thread is released once it has ended; finished() comes after that. A job asked
// to stop is waited for within a bound; one that goes on past it is left to end on its
// own, reaches nothing of ours, and keeps isBusy() true until it has ended.
class ReportImageJob : public QObject
{
    Q_OBJECT
public:
    // eye: 1 for OD, 2 for OS.
    ReportImageJob(QString imagesFolder, int eye, QObject* parent = nullptr);
    ~ReportImageJob() override;

    void start(const QVariantMap& result, const QVariantList& subjectiveRefraction,
               const QVariantList& currentGlasses);
    bool isBusy() const { return m_thread || m_leftRunning; }
    // True when no job of ours is left running.
    bool stop(int waitMs);
    // Makes the job wait this long before each correction's pictures (tests).
    void setPause(int milliseconds) { m_pauseMs = milliseconds; }

signals:
    // True only when every picture of the eye was written; otherwise the picture that
    // could not be written and the system's text of why, where known.
    void finished(bool saved, QString failedPath, QString writeError);

private:
    void release();

    QString m_imagesFolder;
    int m_eye;
    DetailedResults* m_job = nullptr;
    QThread* m_thread = nullptr;
    bool m_saved = false;
    int m_pauseMs = 0;
    QPointer<QThread> m_leftRunning;
};
