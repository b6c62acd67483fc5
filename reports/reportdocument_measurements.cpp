// The measurement sections of the report: the visual-acuity simulation, the results
// tables, the wavefront map and Zernike pages and the screening annex. Not drawn yet:
// their pages are counted and carry their header and footer.
#include "reportdocument.h"

void ReportDocument::paintVisualAcuitySimulationSection(QPainter*, double, double) {}

void ReportDocument::paintWavefrontMapSection(QPainter*, double, double, int) {}

void ReportDocument::paintZernikeSection(QPainter*, double, double) {}

void ReportDocument::paintScreeningAnexSection(QPainter*, double, double) {}

void ReportDocument::paintTable(QPainter*, double, double, double, bool, bool) {}
