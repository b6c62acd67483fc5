#pragma once

#include <QList>
#include <QString>

#include <array>
#include <optional>

// What the result upload sends about one result, read from the patient database by the
// upload reader and written as one object of the upload document. An empty optional is
// a value the database does not hold (NULL, "" or "-") and is sent as null.

// One aberrometry frame (a row of aberrometry_db).
struct t_UploadAberrometryFrame
{
    std::optional<int> frame; // nframe
    std::optional<double> m;
    std::optional<double> j0;
    std::optional<double> j45;
    std::optional<double> m_chern;
    std::optional<double> spot_size;     // pupil
    std::optional<double> spot_center_x; // x_center
    std::optional<double> spot_center_y; // y_center
    std::optional<int> num_spots;
};

// One keratometry frame (a row of keratometry_db).
struct t_UploadKeratometryFrame
{
    std::optional<int> frame; // nframe
    std::optional<double> distance;
    std::optional<double> hint;
    std::optional<double> hext;
    std::optional<double> ext_Std; // ext_std
    std::optional<double> or_center_x;
    std::optional<double> or_center_y;
    std::optional<double> ir_center_x;
    std::optional<double> ir_center_y;
    std::optional<double> kavg;
    std::optional<double> k1;
    std::optional<double> k2;
    std::optional<int> angle;
};

// The pupil part of one keratometry frame.
struct t_UploadPupilFrame
{
    std::optional<int> frame; // nframe
    std::optional<double> pupil_size;
    std::optional<double> x_center; // pupil_x_center
    std::optional<double> y_center; // pupil_y_center
};

// A prescription of the result's eye: subjective or current glasses.
struct t_UploadRx
{
    std::optional<double> sphere;
    std::optional<double> cylinder;
    std::optional<int> axis;
    std::optional<double> add;
    std::optional<double> prism;
};

// The visual acuities of one prescription ("GLASSES" or "SUBJECTIVE").
struct t_UploadVisualAcuityEntry
{
    QString rx_type;
    std::optional<double> near;
    std::optional<double> far;
    std::optional<double> near_bino;
    std::optional<double> far_bino;
};

struct t_UploadPatientInfo
{
    QString last_datetime = QStringLiteral("-");
    std::optional<int> measurements; // results assigned to the patient
    QString country;
    std::optional<int> age; // whole years
    std::optional<int> patient_gender;
    QString patient_ethnicity;
    QString eye_health_conditions;
    QString other_eye_health_conditions = QStringLiteral("-");
    std::optional<int> correction_given;
};

// One result with everything the upload sends about it.
struct t_UploadMeasurement
{
    // Identity
    QString measure_key;
    QString device_sn;
    QString study_id; // the patient's study id as stored (enciphered); empty without a patient
    std::optional<int> patient_id;
    std::optional<qint64> datetime; // ms since 1970-01-01T00:00:00 UTC
    QString eye;
    std::optional<int> measurement_number;
    QString softwareVersion = QStringLiteral("-");

    struct Refraction
    {
        std::optional<int> frame_rate;
        std::optional<int> acq_time;
        std::optional<double> sphere;
        std::optional<double> cylinder;
        std::optional<int> axis;
        std::optional<double> m;
        std::optional<double> j0;
        std::optional<double> j45;
        std::optional<double> pupil;
        std::optional<double> x_center;
        std::optional<double> y_center;
        std::optional<int> num_spots;
        std::optional<double> m_chern;
        std::array<std::optional<double>, 21> zk; // zk1 .. zk21
        std::optional<int> is_fogging;
        QList<t_UploadAberrometryFrame> frames_data;
    } refraction;

    struct Keratometry
    {
        std::optional<int> frame_rate;
        std::optional<int> acq_time;
        std::optional<double> k1_mm;
        std::optional<double> k2_mm;
        std::optional<double> k1_diopter;
        std::optional<double> k2_diopter;
        std::optional<int> k1_axis;
        std::optional<int> k2_axis;
        std::optional<double> k_avg_mm;
        std::optional<double> k_avg_diopter;
        std::optional<double> k_cyl_diopter;
        std::optional<int> k_cyl_axis;
        std::optional<double> K_distance;
        QList<t_UploadKeratometryFrame> frames_data;
    } keratometry;

    struct Pupil
    {
        std::optional<int> frame_rate;
        std::optional<int> acq_time;
        std::optional<double> k_pupil;
        std::optional<double> k_pupil_max;
        std::optional<double> k_pupil_min;
        std::optional<double> k_pupil_std;
        QList<t_UploadPupilFrame> frames_data;
    } pupil;

    // The patient the result is assigned to; left empty without one.
    std::optional<t_UploadRx> subjective;
    std::optional<t_UploadRx> glasses;
    QList<t_UploadVisualAcuityEntry> visualAcuity;
    std::optional<t_UploadPatientInfo> patientInfo;
};
