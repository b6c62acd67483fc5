#pragma once

#include <QFont>
#include <QString>
#include <QStringList>

// The report's typefaces: the four Libre Franklin faces carried as resources,
// registered once per process, each backed by families with Greek, CJK and Arabic
// glyphs, which Libre Franklin lacks.
namespace ReportFonts {

enum class Face { ExtraBold, Bold, Light, SemiBold };

// The registered family of the faces; empty, with the reason in `error`, when a face
// could not be registered (the report is then not made).
QString family(QString* error);

// The families that fill in the glyphs the faces lack, the report language's own
// first (Japanese, simplified or traditional Chinese forms of the shared ideographs).
QStringList fallbackFamilies(const QString& languageID);

// A face with its fallbacks and the report's word spacing, without a size.
QFont font(Face face, const QString& family, const QString& languageID);

} // namespace ReportFonts
