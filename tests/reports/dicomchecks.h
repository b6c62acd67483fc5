#pragma once

#include <QByteArray>
#include <QColor>
#include <QString>
#include <QStringList>
#include <QVariantMap>

// What the DICOM tests check files with: the validator and the dumper of other
// programs, and small inputs made on the spot.
namespace DicomChecks {

bool haveValidator();
// The validator's "Error" lines, less the one for EthnicGroups, which its release
// does not know yet.
QStringList validatorErrors(const QString& path);
// The dumper's text of the file; empty when it cannot read it.
QString dump(const QString& path);
// The values of every occurrence of a tag ("0008,0060") in a dump, nested ones
// included, in file order; "" for an empty one.
QStringList values(const QString& dump, const QString& tag);
QString value(const QString& dump, const QString& tag);

// One eye's keratometry read back with DCMTK: the mean values, cylinder and pupil of
// the eye's item, each meridian's radius, power and axis from its own sequence (the
// flat one K1, the steep one K2), under the writer's input keys (keratometryKeys()),
// each as fourDecimals() of its value, and the item's comments as "comments"; a value
// the file lacks is left out.
QVariantMap keratometry(const QString& path, bool rightEye);
const QStringList& keratometryKeys();
// Four decimals: as far as a single-precision element holds the values written here.
QString fourDecimals(double value);

// A baseline colour JPEG of one colour with a line of text.
QByteArray jpegPage(int width, int height, const QColor& color);
// A PDF of `pages` pages.
QByteArray pdfDocument(int pages);

bool writeFile(const QString& path, const QByteArray& bytes);
QByteArray readFile(const QString& path);

} // namespace DicomChecks
