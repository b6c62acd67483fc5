#pragma once

#include <QStringList>
#include <QtGlobal>

// Records the Qt message log for as long as it lives (one at a time), passing each
// message on to the handler it replaced.
class LogCapture
{
public:
    LogCapture();
    ~LogCapture();

    QStringList lines() const { return m_lines; }
    // The lines that contain the text.
    QStringList matching(const QString& text) const { return m_lines.filter(text); }
    void clear() { m_lines.clear(); }

private:
    static void handle(QtMsgType type, const QMessageLogContext& context, const QString& message);

    QStringList m_lines;
    QtMessageHandler m_previous;
};
