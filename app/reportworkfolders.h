#pragma once

#include <QSet>
#include <QString>

// The folders that hold one report's working files (a PDF or JPG pages made only to
// build another output), each made fresh under the program's report folder. A report
// claims the folder its working files name when it is asked for, and the folder goes,
// with what it holds, once that report has ended. Only a folder made here and claimed
// by exactly one report is ever removed.
class ReportWorkFolders
{
public:
    explicit ReportWorkFolders(QString base);

    // A new empty folder; empty when none could be made.
    QString create();
    // The folder made here, not yet claimed, that directly holds `path`; it is then the
    // caller's. Empty when there is none.
    QString claim(const QString& path);
    // Removes a folder claimed here, with its files; anything else is left alone.
    void remove(const QString& folder);

private:
    QString m_base;
    QSet<QString> m_unclaimed;
    QSet<QString> m_claimed;
};
