-- Migration 001: brings a legacy file (no `patients` table) to the shape
-- that migration 002 starts from. Every statement may run again on a file that has
-- already been through it: tables are created only when missing, and an ADD COLUMN
-- of a column that exists fails with "duplicate column name", which the runner passes
-- over. The encipherment of existing patient data is not part of this script.
-- Placeholders: {{ENC_DEFAULT_ID}} = field-cipher form of "-",
--               {{UNENCRYPTED_FLAG}} = field-cipher form of the pending marker.

-- The legacy per-measurement patient table.
CREATE TABLE IF NOT EXISTS info (
    id INTEGER,
    device_serial_number VARCHAR(8),
    patient_id INTEGER,
    last_datetime CHAR(19),
    patient_gender VARCHAR(20),
    patient_birthday VARCHAR(50),
    custom_id VARCHAR(20),
    reset_index INTEGER DEFAULT 1,
    study_ID VARCHAR(100) DEFAULT '{{ENC_DEFAULT_ID}}',
    glasses_sphere_right VARCHAR(5) DEFAULT '-',
    glasses_sphere_left VARCHAR(5) DEFAULT '-',
    glasses_cylinder_right VARCHAR(5) DEFAULT '-',
    glasses_cylinder_left VARCHAR(5) DEFAULT '-',
    glasses_axis_right VARCHAR(3) DEFAULT '-',
    glasses_axis_left VARCHAR(3) DEFAULT '-',
    glasses_se_right VARCHAR(5) DEFAULT '-',
    glasses_se_left VARCHAR(5) DEFAULT '-',
    glasses_prism_right VARCHAR(5) DEFAULT '-',
    glasses_prism_left VARCHAR(5) DEFAULT '-',
    subjective_sphere_right VARCHAR(5) DEFAULT '-',
    subjective_sphere_left VARCHAR(5) DEFAULT '-',
    subjective_cylinder_right VARCHAR(5) DEFAULT '-',
    subjective_cylinder_left VARCHAR(5) DEFAULT '-',
    subjective_axis_right VARCHAR(3) DEFAULT '-',
    subjective_axis_left VARCHAR(3) DEFAULT '-',
    subjective_se_right VARCHAR(5) DEFAULT '-',
    subjective_se_left VARCHAR(5) DEFAULT '-',
    uploaded VARCHAR(10) DEFAULT '0'
);

-- The legacy results table (no key; no acquisition, upload or assignment columns).
CREATE TABLE IF NOT EXISTS results (
    id INTEGER,
    device_serial_number VARCHAR(8),
    patient_id INTEGER,
    datetime CHAR(19),
    eye CHAR(2),
    measurement_number INTEGER,
    sphere REAL,
    cylinder REAL,
    axis INTEGER,
    se REAL,
    k_error_type INTEGER,
    k1_mm REAL,
    k2_mm REAL,
    k1_diopter REAL,
    k2_diopter REAL,
    k1_axis INTEGER,
    k2_axis INTEGER,
    k_avg_mm REAL,
    k_avg_diopter REAL,
    k_cyl_diopter REAL,
    k_cyl_axis INTEGER,
    k_pupil REAL DEFAULT 0.0,
    k_pupil_max REAL DEFAULT 0.0,
    k_pupil_min REAL DEFAULT 0.0,
    k_pupil_std REAL DEFAULT 0.0,
    m REAL DEFAULT 0.0,
    j0 REAL DEFAULT 0.0,
    j45 REAL DEFAULT 0.0,
    pupil REAL DEFAULT 0.0,
    x_center REAL DEFAULT 0.0,
    y_center REAL DEFAULT 0.0,
    num_spots INTEGER DEFAULT 0,
    m_chern REAL DEFAULT 0.0,
    zk1 REAL DEFAULT 0.0,
    zk2 REAL DEFAULT 0.0,
    zk3 REAL DEFAULT 0.0,
    zk4 REAL DEFAULT 0.0,
    zk5 REAL DEFAULT 0.0,
    zk6 REAL DEFAULT 0.0,
    zk7 REAL DEFAULT 0.0,
    zk8 REAL DEFAULT 0.0,
    zk9 REAL DEFAULT 0.0,
    zk10 REAL DEFAULT 0.0,
    zk11 REAL DEFAULT 0.0,
    zk12 REAL DEFAULT 0.0,
    zk13 REAL DEFAULT 0.0,
    zk14 REAL DEFAULT 0.0,
    zk15 REAL DEFAULT 0.0,
    zk16 REAL DEFAULT 0.0,
    zk17 REAL DEFAULT 0.0,
    zk18 REAL DEFAULT 0.0,
    zk19 REAL DEFAULT 0.0,
    zk20 REAL DEFAULT 0.0,
    zk21 REAL DEFAULT 0.0,
    measure_mode INTEGER DEFAULT 0,
    reset_index INTEGER DEFAULT 1,
    softwareVersion VARCHAR(8) DEFAULT '-',
    pdf_counter INTEGER DEFAULT 0
);

-- The patients table with the legacy upload flag as a 59th column, no primary key.
CREATE TABLE IF NOT EXISTS patients (
    study_ID VARCHAR(50) DEFAULT '{{ENC_DEFAULT_ID}}',
    patient_name VARCHAR(100) DEFAULT '-',
    last_datetime CHAR(19) DEFAULT '-',
    patient_birthday VARCHAR(50),
    patient_gender INTEGER,
    patient_ethnicity VARCHAR(30),
    patient_occupation VARCHAR(30),
    patient_student_current_grade VARCHAR(15),
    patient_academic_qualification VARCHAR(20),
    patient_phone VARCHAR(15),
    patient_email VARCHAR(35),
    patient_address VARCHAR(120),
    country TEXT,
    organization_name VARCHAR(15),
    organization_site VARCHAR(15),
    glasses_sphere_right VARCHAR(5) DEFAULT '-',
    glasses_sphere_left VARCHAR(5) DEFAULT '-',
    glasses_cylinder_right VARCHAR(5) DEFAULT '-',
    glasses_cylinder_left VARCHAR(5) DEFAULT '-',
    glasses_axis_right VARCHAR(3) DEFAULT '-',
    glasses_axis_left VARCHAR(3) DEFAULT '-',
    glasses_se_right VARCHAR(5) DEFAULT '-',
    glasses_se_left VARCHAR(5) DEFAULT '-',
    glasses_add_right TEXT DEFAULT '-',
    glasses_add_left TEXT DEFAULT '-',
    glasses_prism_right TEXT DEFAULT '-',
    glasses_prism_left TEXT DEFAULT '-',
    glasses_va_near_right TEXT DEFAULT '-',
    glasses_va_near_left TEXT DEFAULT '-',
    glasses_va_near_bino TEXT DEFAULT '-',
    glasses_va_far_right TEXT DEFAULT '-',
    glasses_va_far_left TEXT DEFAULT '-',
    glasses_va_far_bino TEXT DEFAULT '-',
    subjective_sphere_right TEXT,
    subjective_sphere_left TEXT,
    subjective_cylinder_right TEXT,
    subjective_cylinder_left TEXT,
    subjective_axis_right TEXT,
    subjective_axis_left TEXT,
    subjective_se_right TEXT,
    subjective_se_left TEXT,
    subjective_add_right TEXT DEFAULT '-',
    subjective_add_left TEXT DEFAULT '-',
    subjective_prism_right TEXT DEFAULT '-',
    subjective_prism_left TEXT DEFAULT '-',
    subjective_va_near_right TEXT DEFAULT '-',
    subjective_va_near_left TEXT DEFAULT '-',
    subjective_va_near_bino TEXT DEFAULT '-',
    subjective_va_far_right TEXT DEFAULT '-',
    subjective_va_far_left TEXT DEFAULT '-',
    subjective_va_far_bino TEXT DEFAULT '-',
    uncorrected_va_right TEXT DEFAULT '-',
    uncorrected_va_left TEXT DEFAULT '-',
    uncorrected_va_bino TEXT DEFAULT '-',
    eye_health_conditions VARCHAR(120),
    other_eye_health_conditions VARCHAR(120) DEFAULT '-',
    correction_given INTEGER,
    additional_comments VARCHAR(255),
    uploaded INTEGER DEFAULT 0
);

CREATE TABLE IF NOT EXISTS quickstart (
    new_user INTEGER DEFAULT 1,
    login_done INTEGER,
    cache TEXT
);

-- Columns that older files lack.
ALTER TABLE info ADD COLUMN study_ID VARCHAR(100) DEFAULT '{{ENC_DEFAULT_ID}}';
ALTER TABLE info ADD COLUMN patient_gender VARCHAR(50) DEFAULT '-';
ALTER TABLE info ADD COLUMN glasses_sphere_right VARCHAR(5) DEFAULT '-';
ALTER TABLE info ADD COLUMN glasses_sphere_left VARCHAR(5) DEFAULT '-';
ALTER TABLE info ADD COLUMN glasses_cylinder_right VARCHAR(5) DEFAULT '-';
ALTER TABLE info ADD COLUMN glasses_cylinder_left VARCHAR(5) DEFAULT '-';
ALTER TABLE info ADD COLUMN glasses_axis_right VARCHAR(3) DEFAULT '-';
ALTER TABLE info ADD COLUMN glasses_axis_left VARCHAR(3) DEFAULT '-';
ALTER TABLE info ADD COLUMN glasses_se_right VARCHAR(5) DEFAULT '-';
ALTER TABLE info ADD COLUMN glasses_se_left VARCHAR(5) DEFAULT '-';
ALTER TABLE info ADD COLUMN glasses_prism_right VARCHAR(5) DEFAULT '-';
ALTER TABLE info ADD COLUMN glasses_prism_left VARCHAR(5) DEFAULT '-';
ALTER TABLE info ADD COLUMN subjective_sphere_right VARCHAR(5) DEFAULT '-';
ALTER TABLE info ADD COLUMN subjective_sphere_left VARCHAR(5) DEFAULT '-';
ALTER TABLE info ADD COLUMN subjective_cylinder_right VARCHAR(5) DEFAULT '-';
ALTER TABLE info ADD COLUMN subjective_cylinder_left VARCHAR(5) DEFAULT '-';
ALTER TABLE info ADD COLUMN subjective_axis_right VARCHAR(3) DEFAULT '-';
ALTER TABLE info ADD COLUMN subjective_axis_left VARCHAR(3) DEFAULT '-';
ALTER TABLE info ADD COLUMN subjective_se_right VARCHAR(5) DEFAULT '-';
ALTER TABLE info ADD COLUMN subjective_se_left VARCHAR(5) DEFAULT '-';
ALTER TABLE info ADD COLUMN uploaded VARCHAR(10) DEFAULT '0';
ALTER TABLE results ADD COLUMN pdf_counter INTEGER DEFAULT 0;
ALTER TABLE quickstart ADD COLUMN new_user INTEGER DEFAULT 1;
ALTER TABLE quickstart ADD COLUMN login_done INTEGER;
ALTER TABLE quickstart ADD COLUMN cache TEXT;

-- Beyond: every other column that migration 002 reads from `info` and
-- `results`. A legacy file that lacks one of them would otherwise make 002 stop.
-- On the files describes each of these is a duplicate and does nothing.
ALTER TABLE info ADD COLUMN device_serial_number VARCHAR(8);
ALTER TABLE info ADD COLUMN patient_id INTEGER;
ALTER TABLE info ADD COLUMN custom_id VARCHAR(20);
ALTER TABLE info ADD COLUMN reset_index INTEGER DEFAULT 1;
ALTER TABLE results ADD COLUMN device_serial_number VARCHAR(8);
ALTER TABLE results ADD COLUMN patient_id INTEGER;
ALTER TABLE results ADD COLUMN datetime CHAR(19);
ALTER TABLE results ADD COLUMN eye CHAR(2);
ALTER TABLE results ADD COLUMN measurement_number INTEGER;
ALTER TABLE results ADD COLUMN sphere REAL;
ALTER TABLE results ADD COLUMN cylinder REAL;
ALTER TABLE results ADD COLUMN axis INTEGER;
ALTER TABLE results ADD COLUMN se REAL;
ALTER TABLE results ADD COLUMN k_error_type INTEGER;
ALTER TABLE results ADD COLUMN k1_mm REAL;
ALTER TABLE results ADD COLUMN k2_mm REAL;
ALTER TABLE results ADD COLUMN k1_diopter REAL;
ALTER TABLE results ADD COLUMN k2_diopter REAL;
ALTER TABLE results ADD COLUMN k1_axis INTEGER;
ALTER TABLE results ADD COLUMN k2_axis INTEGER;
ALTER TABLE results ADD COLUMN k_avg_mm REAL;
ALTER TABLE results ADD COLUMN k_avg_diopter REAL;
ALTER TABLE results ADD COLUMN k_cyl_diopter REAL;
ALTER TABLE results ADD COLUMN k_cyl_axis INTEGER;
ALTER TABLE results ADD COLUMN k_pupil REAL DEFAULT 0.0;
ALTER TABLE results ADD COLUMN k_pupil_max REAL DEFAULT 0.0;
ALTER TABLE results ADD COLUMN k_pupil_min REAL DEFAULT 0.0;
ALTER TABLE results ADD COLUMN k_pupil_std REAL DEFAULT 0.0;
ALTER TABLE results ADD COLUMN m REAL DEFAULT 0.0;
ALTER TABLE results ADD COLUMN j0 REAL DEFAULT 0.0;
ALTER TABLE results ADD COLUMN j45 REAL DEFAULT 0.0;
ALTER TABLE results ADD COLUMN pupil REAL DEFAULT 0.0;
ALTER TABLE results ADD COLUMN x_center REAL DEFAULT 0.0;
ALTER TABLE results ADD COLUMN y_center REAL DEFAULT 0.0;
ALTER TABLE results ADD COLUMN num_spots INTEGER DEFAULT 0;
ALTER TABLE results ADD COLUMN m_chern REAL DEFAULT 0.0;
ALTER TABLE results ADD COLUMN zk1 REAL DEFAULT 0.0;
ALTER TABLE results ADD COLUMN zk2 REAL DEFAULT 0.0;
ALTER TABLE results ADD COLUMN zk3 REAL DEFAULT 0.0;
ALTER TABLE results ADD COLUMN zk4 REAL DEFAULT 0.0;
ALTER TABLE results ADD COLUMN zk5 REAL DEFAULT 0.0;
ALTER TABLE results ADD COLUMN zk6 REAL DEFAULT 0.0;
ALTER TABLE results ADD COLUMN zk7 REAL DEFAULT 0.0;
ALTER TABLE results ADD COLUMN zk8 REAL DEFAULT 0.0;
ALTER TABLE results ADD COLUMN zk9 REAL DEFAULT 0.0;
ALTER TABLE results ADD COLUMN zk10 REAL DEFAULT 0.0;
ALTER TABLE results ADD COLUMN zk11 REAL DEFAULT 0.0;
ALTER TABLE results ADD COLUMN zk12 REAL DEFAULT 0.0;
ALTER TABLE results ADD COLUMN zk13 REAL DEFAULT 0.0;
ALTER TABLE results ADD COLUMN zk14 REAL DEFAULT 0.0;
ALTER TABLE results ADD COLUMN zk15 REAL DEFAULT 0.0;
ALTER TABLE results ADD COLUMN zk16 REAL DEFAULT 0.0;
ALTER TABLE results ADD COLUMN zk17 REAL DEFAULT 0.0;
ALTER TABLE results ADD COLUMN zk18 REAL DEFAULT 0.0;
ALTER TABLE results ADD COLUMN zk19 REAL DEFAULT 0.0;
ALTER TABLE results ADD COLUMN zk20 REAL DEFAULT 0.0;
ALTER TABLE results ADD COLUMN zk21 REAL DEFAULT 0.0;
ALTER TABLE results ADD COLUMN measure_mode INTEGER DEFAULT 0;
ALTER TABLE results ADD COLUMN reset_index INTEGER DEFAULT 1;
ALTER TABLE results ADD COLUMN softwareVersion VARCHAR(8) DEFAULT '-';

-- The encipherment marker: pending, for a quickstart table that holds no row yet.
INSERT INTO quickstart (cache)
SELECT '{{UNENCRYPTED_FLAG}}' WHERE NOT EXISTS (SELECT 1 FROM quickstart);
