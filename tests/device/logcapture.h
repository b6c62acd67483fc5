#pragma once

#include <QMutex>
#include <QStringList>
#include <QtGlobal>

// Records the Qt message log for as long as it lives (one at a time), passing each
// message on to the handler it replaced. The link's threads log too: lines may come
// from any thread.
class LogCapture
{
public:
    LogCapture();
    ~LogCapture();

    QStringList lines() const;
    // The lines that contain the text.
    QStringList matching(const QString& text) const { return lines().filter(text); }
    // The lines logged in a category whose name starts with the prefix.
    QStringList fromCategory(const QString& prefix) const;
    void clear();

private:
    static void handle(QtMsgType type, const QMessageLogContext& context, const QString& message);

    mutable QMutex m_mutex;
    QStringList m_lines;
    QStringList m_categories; // one per line
    QtMessageHandler m_previous;
};
