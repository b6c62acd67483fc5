/*
 * Holds the column names of the patient database as strings that can be built into SQL or compared
 * with the names a table reports. Each member has a default initialiser, so a default-constructed
 * t_ColumnNames is complete without a set-up call, and a change to one instance stays in that
 * instance. Declaration order matters, since both list methods promise to follow it.
 * encryptedColumns stands apart as one shared list; the CSV export looks up patients columns other
 * than study_ID in it to decide which values to decipher.
 */
#pragma once

#include <QString>
#include <QStringList>

// The column names of the patient database: a plain value type of 125
// texts, each member named after its text, except `patients_last_datetime` (text
// "last_datetime") of the patient group. Make a local instance where it is needed.
struct t_ColumnNames
{
    // Results and frame columns (70).
    QString id = QStringLiteral("id");
    QString device_result_id = QStringLiteral("device_result_id");
    // The CSV export takes a serial number starting with 'N' as the basic model and writes "-" in
    // that result's keratometry columns.
    QString device_serial_number = QStringLiteral("device_serial_number");
    QString patient_id = QStringLiteral("patient_id");
    // Left out of the CSV file but still selected, as the field right after the results columns,
    // because the choice of rows needs it.
    QString reset_index = QStringLiteral("reset_index");
    // The same text as patients_last_datetime, so all() holds it twice and the text alone does not
    // tell which table is meant.
    QString last_datetime = QStringLiteral("last_datetime");
    // The CSV export joins patients to results on this column, comparing the stored texts. It is a
    // left join, so a result without a matching patient still gives a line, with NULL in its
    // patients columns. The export compares the name case-sensitively, so the capitals count.
    QString study_ID = QStringLiteral("study_ID");
    // The CSV export drops the patients column of this name but not a results column of the same
    // name.
    QString uploaded = QStringLiteral("uploaded");
    QString datetime = QStringLiteral("datetime");
    QString eye = QStringLiteral("eye");
    QString measurement_number = QStringLiteral("measurement_number");
    QString nframe = QStringLiteral("nframe");
    QString acq_time = QStringLiteral("acq_time");
    QString abe_cam_frame_rate = QStringLiteral("abe_cam_frame_rate");
    QString ker_cam_frame_rate = QStringLiteral("ker_cam_frame_rate");
    QString k_distance = QStringLiteral("k_distance");
    QString sphere = QStringLiteral("sphere");
    QString cylinder = QStringLiteral("cylinder");
    QString axis = QStringLiteral("axis");
    QString se = QStringLiteral("se");
    QString m = QStringLiteral("m");
    QString j0 = QStringLiteral("j0");
    QString j45 = QStringLiteral("j45");
    QString pupil = QStringLiteral("pupil");
    QString x_center = QStringLiteral("x_center");
    QString y_center = QStringLiteral("y_center");
    QString num_spots = QStringLiteral("num_spots");
    QString m_chern = QStringLiteral("m_chern");
    // The table counts these coefficients from 1 and the CSV header from 0: zk1 is headed zk0, and
    // zk21 is headed zk20.
    QString zk1 = QStringLiteral("zk1");
    QString zk2 = QStringLiteral("zk2");
    QString zk3 = QStringLiteral("zk3");
    QString zk4 = QStringLiteral("zk4");
    QString zk5 = QStringLiteral("zk5");
    QString zk6 = QStringLiteral("zk6");
    QString zk7 = QStringLiteral("zk7");
    QString zk8 = QStringLiteral("zk8");
    QString zk9 = QStringLiteral("zk9");
    QString zk10 = QStringLiteral("zk10");
    QString zk11 = QStringLiteral("zk11");
    QString zk12 = QStringLiteral("zk12");
    QString zk13 = QStringLiteral("zk13");
    QString zk14 = QStringLiteral("zk14");
    QString zk15 = QStringLiteral("zk15");
    QString zk16 = QStringLiteral("zk16");
    QString zk17 = QStringLiteral("zk17");
    QString zk18 = QStringLiteral("zk18");
    QString zk19 = QStringLiteral("zk19");
    QString zk20 = QStringLiteral("zk20");
    QString zk21 = QStringLiteral("zk21");
    // Any value but 0 makes the CSV export write "-" for the radii, powers and corneal axes; this
    // column and k_pupil are still written unless the model is basic.
    QString k_error_type = QStringLiteral("k_error_type");
    // Declared before k1_mm, so a reader of all() by position meets k2 first here, unlike in the
    // diopter and axis pairs.
    QString k2_mm = QStringLiteral("k2_mm");
    QString k1_mm = QStringLiteral("k1_mm");
    // The CSV export does not print the stored power but works it out from the radius: 7.5 mm at
    // index 1.3375 gives 337.5 / 7.5 = 45.
    QString k1_diopter = QStringLiteral("k1_diopter");
    QString k2_diopter = QStringLiteral("k2_diopter");
    QString k1_axis = QStringLiteral("k1_axis");
    QString k2_axis = QStringLiteral("k2_axis");
    QString k_avg_mm = QStringLiteral("k_avg_mm");
    // Exported as the power of k_avg_mm, not as the mean of the two powers: 7.75 mm gives 337.5 /
    // 7.75 = 43.5484.
    QString k_avg_diopter = QStringLiteral("k_avg_diopter");
    // Exported as the k1 power less the k2 power, before any change of notation: radii of 8 and
    // 7.5 mm give 42.1875 - 45 = -2.8125.
    QString k_cyl_diopter = QStringLiteral("k_cyl_diopter");
    QString k_cyl_axis = QStringLiteral("k_cyl_axis");
    QString k_pupil = QStringLiteral("k_pupil");
    QString k_pupil_max = QStringLiteral("k_pupil_max");
    QString k_pupil_min = QStringLiteral("k_pupil_min");
    QString k_pupil_std = QStringLiteral("k_pupil_std");
    // Decides which CSV columns become "-": K_MODE blanks sphere, cylinder, axis and se, while
    // AR_MODE blanks the radii, powers and corneal axes.
    QString measure_mode = QStringLiteral("measure_mode");
    QString softwareVersion = QStringLiteral("softwareVersion");
    QString is_fogging = QStringLiteral("is_fogging");
    QString expected_abe_count = QStringLiteral("expected_abe_count");
    QString expected_ker_count = QStringLiteral("expected_ker_count");
    QString custom_id = QStringLiteral("custom_id");

    // Patient columns (55).
    QString patients_last_datetime = QStringLiteral("last_datetime");
    QString patient_birthday = QStringLiteral("patient_birthday");
    QString patient_gender = QStringLiteral("patient_gender");
    QString patient_ethnicity = QStringLiteral("patient_ethnicity");
    QString patient_occupation = QStringLiteral("patient_occupation");
    QString patient_student_current_grade = QStringLiteral("patient_student_current_grade");
    QString patient_academic_qualification = QStringLiteral("patient_academic_qualification");
    QString patient_phone = QStringLiteral("patient_phone");
    QString patient_email = QStringLiteral("patient_email");
    QString patient_address = QStringLiteral("patient_address");
    QString organization_name = QStringLiteral("organization_name");
    QString organization_site = QStringLiteral("organization_site");
    // The unit options do not reach the glasses, subjective and uncorrected columns in the CSV
    // export: patients columns are written as stored or deciphered, so notation, precision and
    // visual acuity choices leave them unchanged.
    QString glasses_sphere_right = QStringLiteral("glasses_sphere_right");
    QString glasses_sphere_left = QStringLiteral("glasses_sphere_left");
    QString glasses_cylinder_right = QStringLiteral("glasses_cylinder_right");
    QString glasses_cylinder_left = QStringLiteral("glasses_cylinder_left");
    QString glasses_axis_right = QStringLiteral("glasses_axis_right");
    QString glasses_axis_left = QStringLiteral("glasses_axis_left");
    QString glasses_se_right = QStringLiteral("glasses_se_right");
    QString glasses_se_left = QStringLiteral("glasses_se_left");
    QString glasses_add_right = QStringLiteral("glasses_add_right");
    QString glasses_add_left = QStringLiteral("glasses_add_left");
    QString glasses_prism_right = QStringLiteral("glasses_prism_right");
    QString glasses_prism_left = QStringLiteral("glasses_prism_left");
    QString glasses_va_near_right = QStringLiteral("glasses_va_near_right");
    QString glasses_va_near_left = QStringLiteral("glasses_va_near_left");
    QString glasses_va_near_bino = QStringLiteral("glasses_va_near_bino");
    QString glasses_va_far_right = QStringLiteral("glasses_va_far_right");
    QString glasses_va_far_left = QStringLiteral("glasses_va_far_left");
    QString glasses_va_far_bino = QStringLiteral("glasses_va_far_bino");
    QString subjective_sphere_right = QStringLiteral("subjective_sphere_right");
    QString subjective_sphere_left = QStringLiteral("subjective_sphere_left");
    QString subjective_cylinder_right = QStringLiteral("subjective_cylinder_right");
    QString subjective_cylinder_left = QStringLiteral("subjective_cylinder_left");
    QString subjective_axis_right = QStringLiteral("subjective_axis_right");
    QString subjective_axis_left = QStringLiteral("subjective_axis_left");
    QString subjective_se_right = QStringLiteral("subjective_se_right");
    QString subjective_se_left = QStringLiteral("subjective_se_left");
    QString subjective_add_right = QStringLiteral("subjective_add_right");
    QString subjective_add_left = QStringLiteral("subjective_add_left");
    QString subjective_prism_right = QStringLiteral("subjective_prism_right");
    QString subjective_prism_left = QStringLiteral("subjective_prism_left");
    QString subjective_va_near_right = QStringLiteral("subjective_va_near_right");
    QString subjective_va_near_left = QStringLiteral("subjective_va_near_left");
    QString subjective_va_near_bino = QStringLiteral("subjective_va_near_bino");
    QString subjective_va_far_right = QStringLiteral("subjective_va_far_right");
    QString subjective_va_far_left = QStringLiteral("subjective_va_far_left");
    QString subjective_va_far_bino = QStringLiteral("subjective_va_far_bino");
    QString uncorrected_va_right = QStringLiteral("uncorrected_va_right");
    QString uncorrected_va_left = QStringLiteral("uncorrected_va_left");
    QString uncorrected_va_bino = QStringLiteral("uncorrected_va_bino");
    QString eye_health_conditions = QStringLiteral("eye_health_conditions");
    QString other_eye_health_conditions = QStringLiteral("other_eye_health_conditions");
    QString correction_given = QStringLiteral("correction_given");
    // A member added to this struct reaches all() and patientColumns() only if their definitions
    // include it, and its place there has to match its place here.
    QString additional_comments = QStringLiteral("additional_comments");

    // The 125 texts in declaration order (for checks and tests).
    QStringList all() const;
    // The 55 texts of the patient group, in declaration order.
    QStringList patientColumns() const;
};

// The 14 `patients` columns stored in field-cipher form, in the order in
// which the one-time encipherment selects and updates them. Every other column of
// `patients` is plain. (`results.study_ID` holds the same enciphered study id as the
// patient it is assigned to; it is not a `patients` column and not in this list.)
extern const QStringList encryptedColumns;
