#pragma once

// The DICOM export below the worker object: the plain records of one export, the file
// writer, the identifiers and the reading utilities. Standard types only; texts are
// UTF-8 byte strings.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class DcmDataset;

struct BVPatientData
{
    std::string name;
    std::string id;
    std::string birthDate; // "yyyyMMdd"
    std::string sex;
    std::string ethnicity;
    std::string occupation;
    std::string address;
    std::string phoneNumber;
    std::string email;
};

struct BVRefractionData
{
    double sphere = 0.0;
    double cylinder = 0.0;
    double axis = 0.0;
    double sphericalEquivalent = 0.0;
    double vertexDistance = 0.0;
    std::string zernikeData; // 21 positions joined by ";", an unknown one empty
    double spotSize = 0.0;
};

struct BVKeratometryData
{
    double kavgMm = 0.0;
    double kavgDiopter = 0.0;
    double ck = 0.0;
    std::int32_t ak = 0;
    double k1Mm = 0.0;
    double k1Diopter = 0.0;
    std::int32_t a1 = 0;
    double k2Mm = 0.0;
    double k2Diopter = 0.0;
    std::int32_t a2 = 0;
    double pupilSize = 0.0;
    double pupilSizeMax = 0.0;
    double pupilSizeMin = 0.0;
    double pupilSizeSTD = 0.0;
};

struct BVVisualAcuityData
{
    double value = 0.0; // decimal visual acuity; 0 means none
    std::string distanceType = "F";
};

struct BVEyeMeasurements
{
    std::string time; // "HHmmss"
    std::string date; // "yyyyMMdd"
    std::string mode = "AR";
    std::string laterality;
    BVRefractionData refraction;
    BVKeratometryData keratometry;
    BVVisualAcuityData visualAcuity;
    std::string vaModifier = "SC";
    // What the measurement holds (a plano eye has a refraction; an erroneous
    // keratometry is none).
    bool hasRefraction = false;
    bool hasKeratometry = false;
};

struct BVExternalFileData
{
    std::vector<std::uint8_t> buffer;
    std::string filename;
    std::string mimeType; // "application/pdf" or "image/jpeg"
    std::uint64_t maxSize = 10485760;
};

struct BVDicomData
{
    BVPatientData patient;
    std::string institutionName;
    std::string institutionAddress;
    std::string serialNumber;
    std::string softwareVersion = "1.0.0";
    std::string manufacturer = "Brenvik";
    std::string model;
    std::string globalLaterality = "OS/OD"; // "OD", "OS" or "OS/OD"
    BVEyeMeasurements leftEye;
    BVEyeMeasurements rightEye;
    double pupilDistance = 0.0;
    BVVisualAcuityData binocularVA;
    std::vector<BVExternalFileData> attachments;
    // The organisation's UID root; "2.25" is the root of UUID-derived UIDs.
    std::string uidRoot = "2.25";
};

// (percentage, stage, log line)
using BVDicomProgress = std::function<void(int, const std::string&, bool)>;

// Writes one DICOM Part 10 file: an Encapsulated PDF when the record carries a PDF,
// else a Multi-frame True Color Secondary Capture of the JPEG pages, else
// Autorefraction or Keratometry Measurements. False, with the reason in `error`, when
// nothing was written; the target is replaced only by a complete file. Where the file
// could not be saved, `saveErrno` gets the system's error number of that (0 when it
// has none).
bool generateOphthalmicDicom(const std::string& outputPath, const BVDicomData& data, BVDicomProgress progress,
                             std::string* error = nullptr, int* saveErrno = nullptr);

// --- identifiers ---
// The UTC time to the millisecond, 17 digits.
std::string generateTimestamp();
// The first 16 decimal digits of the 64-bit FNV-1a hash of the bytes.
std::string hashSerialNumber(const std::string& serialNumber);
// root ".2." model "." serial hash ".2." key
std::string buildStableUID(const std::string& root, int modelNumber, const std::string& serialHash,
                           const std::string& key);
// root ".2." model "." serial hash ".2." timestamp
std::string buildUniqueUID(const std::string& root, int modelNumber, const std::string& serialHash);
// "2.25." followed by a UUID as a decimal: random (version 4) or derived from a name
// (version 5, SHA-1).
std::string buildRandomUuidUID();
std::string buildNameBasedUuidUID(const std::string& name);
// A UID of at most 64 characters, dot-separated decimal components without a leading 0.
bool isValidUID(const std::string& uid);

// --- reading back ---
// The top-level Encapsulated Document, its padding dropped by the Encapsulated
// Document Length when the data set has one.
bool extractPDFFromDicom(DcmDataset* dataset, const std::string& outputPath);
// Each frame of the encapsulated pixel data as "img_<n>.jpg" (n from 0) in the folder.
bool extractImagesFromDicom(DcmDataset* dataset, const std::string& outputFolder);
