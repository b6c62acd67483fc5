/*
 * Puts a static handler into Qt's message log and sends what it receives to the one live capture,
 * then on to the earlier handler. The globals exist because a Qt message handler is a plain
 * function without an object.
 */
#include "logcapture.h"

#include <QMutexLocker>

namespace {
LogCapture* g_capture = nullptr;
QtMessageHandler g_previous = nullptr;
} // namespace

LogCapture::LogCapture()
{
    g_capture = this;
    m_previous = qInstallMessageHandler(&LogCapture::handle);
    g_previous = m_previous;
}

LogCapture::~LogCapture()
{
    // The old handler goes back before the globals are cleared, so new messages stop coming here
    // first.
    qInstallMessageHandler(m_previous);
    g_capture = nullptr;
    g_previous = nullptr;
}

void LogCapture::handle(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (g_capture) {
        const QMutexLocker locker(&g_capture->m_mutex);
        g_capture->m_lines.append(message);
        // Keeps both lists the same length, which fromCategory relies on when it pairs them by
        // index.
        g_capture->m_categories.append(QString::fromLatin1(context.category ? context.category : "default"));
    }
    if (g_previous)
        g_previous(type, context, message);
}

QStringList LogCapture::lines() const
{
    const QMutexLocker locker(&m_mutex);
    return m_lines;
}

void LogCapture::clear()
{
    const QMutexLocker locker(&m_mutex);
    m_lines.clear();
    m_categories.clear();
}

QStringList LogCapture::fromCategory(const QString& prefix) const
{
    const QMutexLocker locker(&m_mutex);
    QStringList lines;
    for (qsizetype i = 0; i < m_lines.size(); ++i)
        if (m_categories.at(i).startsWith(prefix))
            lines << m_lines.at(i);
    return lines;
}
