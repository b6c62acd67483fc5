// The JPG copies of the report's pages.
#include "reportdocument.h"

#include <QDebug>

bool ReportDocument::convertPdfToJpgPages(const QString&, const QStringList&, int)
{
    // Not written yet: a report that asks for JPG pages fails rather than claim them.
    qWarning().noquote() << "[PDF] JPG pages cannot be written yet";
    return false;
}
