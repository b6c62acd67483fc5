#pragma once

#include "reportmessages.h"
#include "t_pdfreport.h"

#include <QString>
#include <QVariantList>
#include <QVariantMap>

// Everything one report is made from, as the report job hands it to the generator and
// the generator to the document. Paths are local file paths.
struct ReportRequest
{
    QString patientName;
    QString patientID;       // the study id
    QString patientBirthday; // "dd/MM/yyyy" or empty
    QString patientGender;   // as stored ("Male", "Female", "Other")
    QString patientEthnicity;
    QString patientOccupation;
    QString patientStudentCurrentGrade;
    QString patientAcademicQualification;
    QString patientPhone;
    QString patientEmail;
    QVariantMap patientAddress; // "AddressLine1", "AddressLine2", "PostalCode", "City", "Country"
    QString organizationName;
    QString organizationSite;
    QVariantMap patientUncorrectedVA;     // "OD", "OS", "Bino" as LogMAR text
    QVariantList patientOcularConditions; // {"key": TextID, "checked": bool}
    QString patientOtherOcularConditions;
    bool patientCorrectionGiven = false;
    QString patientAdditionalComments;
    // The chosen result row of each eye; empty when no result of that eye was chosen.
    QVariantMap autorrefractionOD;
    QVariantMap autorrefractionOS;
    // Prescription columns, 8 rows: sphere, cylinder, axis, spherical equivalent,
    // addition, prism, near and far acuity (LogMAR text); "-" for no value.
    QVariantList subjectiveRefractionOD;
    QVariantList subjectiveRefractionOS;
    QVariantList currentGlassesOD;
    QVariantList currentGlassesOS;
    int vaNotation = 1; // 0 decimal, 1 LogMAR, 2 Snellen feet, 3 Snellen metres
    int cylinderNotation = 0;
    // Seven rows {"checked": bool}: patient information, refraction, keratometry,
    // visual-acuity simulation, wavefront maps, Zernike coefficients, screening.
    QVariantList componentList;
    QString pdfPath;
    QVariantList jpgPaths; // one path per page
    QString dicomPath;
    bool useSubjRefr = false;
    QString languageID;
    t_PdfReport configuration;
    bool needPDF = true;  // keep the PDF once its JPG pages are written
    bool needJPG = false; // write one JPG file per page
    // What a PDF or JPG pages that cannot be written are told as. Where the user asked
    // for neither (they are working files of the JPG pages or of the DICOM file), the
    // failure is that of what the user asked for.
    ReportMessages::Failure pdfFailure = ReportMessages::Failure::PdfNotWritten;
    ReportMessages::Failure jpgFailure = ReportMessages::Failure::JpgNotWritten;

    // The folder of the simulation and wavefront pictures (with a trailing "/"), and
    // whether this request's image jobs wrote both eyes' pictures there: pictures not
    // written for this request are never drawn.
    QString imagesFolder;
    bool imagesWritten = false;
};
