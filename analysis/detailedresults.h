#pragma once

#include "aberrometrymathlibrary.h"

#include <Eigen/Dense>
#include <QImage>
#include <QJsonArray>
#include <QList>
#include <QMutex>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>
#include <atomic>
#include <functional>
#include <future>
#include <opencv2/core.hpp>
#include <optional>
#include <vector>

// The detailed-results job of one eye: the surfaces, point-spread functions, simulated
// letter pictures and wavefront map pictures behind each correction (conventions in
// aberrometrymathlibrary.h). It is fed once on the creating thread (setZernikeValues for
// the screen, setDetailedValuesPDF for the report), then runs one road's slot once on a
// thread of its own, which ends with allImagesSaved.
class DetailedResults : public QObject
{
    Q_OBJECT
public:
    // Side of the letter picture (pixels, 120′ wide) and of the grid the surfaces and the
    // wavefront maps are evaluated on.
    static constexpr int letterSide = 500;
    static constexpr int surfaceGridSize = 500;
    // Pupil diameter (mm) used when none that makes sense is given.
    static constexpr float defaultPupilDiameter = 3.0f;

    // The correction kinds, in the order a run processes them.
    enum Kind { Uncorrected = 1, Autorrefraction = 2, SubjectiveRefraction = 3, CurrentGlasses = 4 };

    // Time of each stage summed over the latest run, in milliseconds; stages that run side by
    // side count each part.
    struct StageTimes
    {
        double removal = 0.0;     // the eye's earlier report files
        double pointSpread = 0.0; // the four point-spread functions (the corrections' side by side)
        double basis = 0.0;       // the 500 grid with the lower- and higher-order maps
        double letters = 0.0;     // the four letter blurs (likewise)
        double surfaces = 0.0;    // the three surfaces of the screen
        double maps = 0.0;        // the three map pictures, painted and written at once while
                                  // the corrections are computed
        double files = 0.0;       // the grey pictures, written while the job goes on
    };

    explicit DetailedResults(QString imagesDir);
    ~DetailedResults() override;

    // The residual wavefront behind a correction: uncorrected + correction, element by
    // element; a shape mismatch leaves the uncorrected row with a warning.
    Eigen::MatrixXf calculateCorrectedZernikes(Eigen::MatrixXf uncorrected, Eigen::MatrixXf correction);
    // The negated received row; in plus-cylinder notation its second-order terms are those
    // of the autorefraction.
    Eigen::MatrixXf recalculateZKS();

    // One correction's processing step on the screen's road: point-spread function, letter
    // picture, "PSF.png" and the kind's letter file, and with surfaces the surfaces signal.
    void loadAndProcessZernikes(Eigen::MatrixXf row, int kind, bool withSurfaces);
    // The same on the report's road, with the eye's file names and, with maps, the three
    // wavefront map pictures instead of the surfaces.
    void loadAndProcessZernikes(Eigen::MatrixXf row, int kind, int eye, bool withMaps);
    // Pictures are encoded and written off the job's thread while it goes on computing; this
    // waits for every picture started and tells whether all of them were written. Each road
    // calls it before it ends.
    bool finishPictures();

    // The computing part of one correction's processing step: its point-spread function,
    // angular axis and letter picture replace the job's; the 500 grid is evaluated, with the
    // lower- and higher-order maps, only when surfaces or maps are asked for.
    std::optional<zernikePolynomialsOutput> simulateCorrection(Eigen::MatrixXf row, bool withMaps);

    // Builds the three surfaces of a split evaluation and emits sendSurfaces2MainController.
    void obtainSurfaceRepresentations(zernikePolynomialsOutput out);
    // Paints the three wavefront map pictures of a split evaluation and writes them under
    // the eye's names (finishPictures tells the outcome).
    void obtainWavefrontImages(zernikePolynomialsOutput out, int eye);
    // The map picture: the levels (0 … 255, rows along +y as on the grid) inside the mask
    // with the pupil's outline, angle ticks, scale bar and a colour bar labelled from −M to
    // +M for the largest absolute value M. +y is drawn up.
    QImage paintBarLegend(cv::Mat scaled, float largestAbsolute, cv::Mat mask, float pupilRadiusMm);
    // The coloured layer of a map picture: canvas values ≥ 0 in PARULA colours, transparent
    // where a value or the mask is negative.
    static QImage paintWavefrontMap(cv::Mat values, cv::Mat mask);
    // The colour level of each map value for a colour bar spanning −M … +M: 127.5 (1 + v/M),
    // mid-level everywhere for M = 0.
    static cv::Mat mapLevels(const Eigen::MatrixXd& map, double barTop);
    // The value at the top of the colour bar for a largest absolute value, as its labels
    // show it, and the labels from the bottom (−M) to the top (+M).
    static double colourBarTop(float largestAbsolute);
    static QStringList colourBarLabels(float largestAbsolute);

    static cv::Mat loadOptotype();
    // The letter blurred by a point-spread function of the given pitch, taken to the
    // letter's pitch first, and scaled to 0 … 255; an empty point-spread function (a refused
    // one) gives a black picture.
    cv::Mat convolveLetter(cv::Mat letter, cv::Mat psf, double psfArcminPitch) const;
    // A grey picture of a one-channel matrix (the first channel of several): each value
    // truncated, its low byte as grey, opaque unless negative; non-finite values are
    // transparent.
    static QImage cvMat2QImage(const cv::Mat& image);

    // Writes "PSF.png" and the letter picture of a kind under the page's names
    // (finishPictures tells the outcome).
    void saveImages(cv::Mat letterImage, int kind);
    // The same with the report's names for an eye (1 OD, any other OS).
    void saveImages(cv::Mat letterImage, int kind, int eye);

    // File names of the pictures.
    static QString letterFileName(int kind);
    static QString letterFileName(int kind, int eye);
    static QStringList mapFileNames(int eye);
    static QStringList reportFileNames(int eye);

    // Asks a running job to stop; it writes no further correction's pictures, waits for the
    // pictures it has started and ends with allImagesSaved(false). Safe from any thread.
    void requestStop() { stopRequested = true; }
    // Makes the job wait this long (stoppable) before writing each correction's pictures:
    // lets tests act while a job runs.
    void setPauseBetweenKinds(int milliseconds) { pauseBetweenKindsMs = milliseconds; }
    StageTimes stageTimes() const { return stages; }
    // The first picture of the latest run that could not be written, and the system's
    // text of why where it says (a full disk, the file-size limit); both empty when every
    // write went through. Read once the run has ended.
    struct PictureFailure
    {
        QString path;
        QString error;
    };
    PictureFailure pictureFailure() const;

public slots:
    // Inputs of the screen's road (the pupil as its diameter in mm).
    void setZernikeValues(QVariantList zernikeCoefficients, float pupilSize,
                          QVariantList autorrefractionOneEye, QVariantList subjectiveRefractionOneEye,
                          QVariantList currentGlassesOneEye, int cylinderNotation);
    // Inputs of the report's road: one eye's result map ("spotSize", "s", "c", "a", "zk0" …
    // "zk20"), its subjective refraction and current glasses, the eye (1 OD, 2 OS).
    void setDetailedValuesPDF(QVariantMap autorrefractionOneEye, QVariantList subjectiveRefractionOneEye,
                              QVariantList currentGlassesOneEye, int eye);
    // The screen's road: surfaces, coefficient list and the four page letter pictures.
    void generateImagesforDetailedResultsPage();
    // The report's road: the eye's earlier report files are removed first, then its four
    // letter pictures and three wavefront maps are written.
    void generateImagesFromPrescription();

signals:
    // arcmin is the first value of the letter picture's axis, −60: the picture is 120′ wide
    // for every pupil. The coefficient list is the received one, not negated.
    void sendSurfaces2MainController(QJsonArray surface, QJsonArray LOA_surface, QJsonArray HOA_surface,
                                     float arcmin, float maxCoeff_WM, float maxCoeff_LOA, float maxCoeff_HOA,
                                     QVariantList zernikeList);
    // The end of a run: true only when every picture of the run was written (and, on the
    // report's road, every earlier file of the eye removed).
    void allImagesSaved(bool saved);

private:
    friend class TestDetailedResults;

    static QJsonArray surfacePoints(const Eigen::MatrixXd& map);
    static float pupilRadiusFor(const QVariant& diameter);
    // The row every picture is computed from: the received coefficients negated, with
    // piston and tilts left out.
    Eigen::MatrixXf uncorrectedRow() const;
    // Power vector, Zernike row and corrected row of one correction.
    Eigen::MatrixXf correctionFor(const QVariantList& prescription, QList<float>& pwv,
                                  Eigen::MatrixXf& zernikeRow, Eigen::MatrixXf& corrected);
    // Processes the uncorrected row, then each correction's, as long as the job is not
    // stopped, with the page's or the report's file names.
    void processKinds(bool reportNames);
    // A row's point-spread function and letter picture, computed with the given maths object.
    struct Simulation
    {
        cv::Mat psf;
        std::vector<double> arcminAxis;
        double arcminPitch = 0.0;
        cv::Mat optotype;
        cv::Mat letter;
        double pointSpreadMs = 0.0;
        double letterMs = 0.0;
    };
    Simulation simulate(AberrometryMathLibrary& maths, const Eigen::MatrixXf& row) const;
    // Makes a simulation the job's latest.
    void adopt(Simulation simulation);
    // Waits before a correction after the first; false when the job was asked to stop.
    bool mayContinue();
    // Writes 8-bit grey or blue-green-red-alpha pixels, or a picture, as a PNG file.
    bool writePicture(const cv::Mat& pixels, const QString& fileName) const;
    bool writePicture(const QImage& picture, const QString& fileName) const;
    void writeLetterAndPointSpread(const cv::Mat& letter, const QString& letterName, bool reportNames);
    bool removeReportFiles(int eye);
    // Clears what the latest run measured and the failure it met.
    void startRun();

    QString imagesDir;
    AberrometryMathLibrary mathLibrary;
    cv::Mat optotype;
    cv::Mat letterImage;
    Eigen::MatrixXf zernikes;
    float pupilRadius = 0.0f;
    QVariantList autorrefractionList;
    QVariantList subjectiveList;
    QVariantList currentGlassesList;
    int cylinderNotation = 0;
    QList<float> autorrefractionPWV;
    QList<float> subjectivePWV;
    QList<float> currentGlassesPWV;
    Eigen::MatrixXf uncorrectedZernikes;
    Eigen::MatrixXf autorrefractionZernikes;
    Eigen::MatrixXf subjectiveZernikes;
    Eigen::MatrixXf currentGlassesZernikes;
    Eigen::MatrixXf correctedAutorrefraction;
    Eigen::MatrixXf correctedSubjective;
    Eigen::MatrixXf correctedCurrentGlasses;
    Eigen::MatrixXf correctedZernikes;
    int eye = 0;
    cv::Mat psf;
    std::vector<double> arcminAxis;
    double psfArcminPitch = 0.0;

    enum Stage { StageOfMaps, StageOfFiles };
    struct PictureWrite
    {
        Stage stage = StageOfFiles;
        bool saved = false;
        double milliseconds = 0.0;
    };
    std::shared_future<PictureWrite> startPictureWrite(Stage stage, std::function<bool()> write);
    std::vector<std::shared_future<PictureWrite>> pictureWrites;
    std::shared_future<PictureWrite> lastGreyWrite;
    std::atomic<bool> stopRequested{false};
    std::atomic<int> pauseBetweenKindsMs{0};
    StageTimes stages;
    mutable QMutex failureMutex;
    mutable std::optional<PictureFailure> failure;
};
