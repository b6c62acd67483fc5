#pragma once

#include "aberrometrymathlibrary.h"

#include <Eigen/Dense>
#include <QImage>
#include <QJsonArray>
#include <QList>
#include <QObject>
#include <QString>
#include <QVariantList>
#include <opencv2/core.hpp>
#include <optional>
#include <vector>

// The detailed-results job of one eye: the surfaces, point-spread functions and simulated
// letter pictures behind each correction (conventions in aberrometrymathlibrary.h).
class DetailedResults : public QObject
{
    Q_OBJECT
public:
    // Side of the letter picture (pixels, 120′ wide) and of the grid the surfaces and the
    // wavefront maps are evaluated on.
    static constexpr int letterSide = 500;
    static constexpr int surfaceGridSize = 500;

    explicit DetailedResults(QString imagesDir);

    // The residual wavefront behind a correction: uncorrected + correction, element by
    // element; a shape mismatch leaves the uncorrected row with a warning.
    Eigen::MatrixXf calculateCorrectedZernikes(Eigen::MatrixXf uncorrected, Eigen::MatrixXf correction);
    // The negated received row; in plus-cylinder notation its second-order terms are those
    // of the autorefraction.
    Eigen::MatrixXf recalculateZKS();

    // The computing part of one correction's processing step: its point-spread function,
    // angular axis and letter picture replace the job's; the 500 grid is evaluated, with the
    // lower- and higher-order maps, only when surfaces or maps are asked for.
    std::optional<zernikePolynomialsOutput> simulateCorrection(Eigen::MatrixXf row, bool withMaps);

    // Builds the three surfaces of a split evaluation and emits sendSurfaces2MainController.
    void obtainSurfaceRepresentations(zernikePolynomialsOutput out);

    static cv::Mat loadOptotype();
    // The letter blurred by a point-spread function of the given pitch, taken to the
    // letter's pitch first, and scaled to 0 … 255; an empty point-spread function (a refused
    // one) gives a black picture.
    cv::Mat convolveLetter(cv::Mat letter, cv::Mat psf, double psfArcminPitch);
    // A grey picture of a one-channel matrix (the first channel of several): each value
    // truncated, its low byte as grey, opaque unless negative; non-finite values are
    // transparent.
    static QImage cvMat2QImage(const cv::Mat& image);

signals:
    // arcmin is the first value of the letter picture's axis, −60: the picture is 120′ wide
    // for every pupil. The coefficient list is the received one, not negated.
    void sendSurfaces2MainController(QJsonArray surface, QJsonArray LOA_surface, QJsonArray HOA_surface,
                                     float arcmin, float maxCoeff_WM, float maxCoeff_LOA, float maxCoeff_HOA,
                                     QVariantList zernikeList);

private:
    friend class TestDetailedResults;

    static QJsonArray surfacePoints(const Eigen::MatrixXd& map);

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
};
