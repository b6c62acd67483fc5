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
    // The lines logged in a category whose name starts with the prefix.
    QStringList fromCategory(const QString& prefix) const;
    void clear()
    {
        m_lines.clear();
        m_categories.clear();
    }

private:
    static void handle(QtMsgType type, const QMessageLogContext& context, const QString& message);

    QStringList m_lines;
    QStringList m_categories; // one per line
    QtMessageHandler m_previous;
};
