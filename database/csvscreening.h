#pragma once

#include "t_unitdisplayoptions.h"

#include <QHash>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <array>
#include <memory>

class BVScreening;
class QSqlQuery;
class QSqlRecord;

// The screening columns of a CSV export. For each result: the selected guideline of
// each category, each risk factor's comparison with its cut-off and its verdict, the
// category's verdict, and the verdict of the result's result set. The configuration is
// the screening file's, read once by a store of the export's own. Results are screened
// in the export's units, with the derived values of the screening engine; the eyes of
// a result set pair up by measurement number (the latest right with the latest left,
// and so on) for the values that need both eyes.
//
// Use: header(); addResult() for every result the export covers; evaluateResultSets();
// then columns() for each line.
class CsvScreening
{
public:
    // What screening reads of one stored result (and of its patient).
    struct Row
    {
        int patientId = 0;
        QString serialNumber;
        int resetIndex = 0;
        QString eye;
        int measurementNumber = 0;
        int measureMode = 0;
        int kErrorType = 0;
        double pupil = 0;
        double sphere = 0;
        double cylinder = 0;
        double axis = 0;
        double se = 0;
        double kAvgMm = 0;
        double k1Mm = 0;
        double k2Mm = 0;
        double kCylDiopter = 0;
        double k1Axis = 0;
        double k2Axis = 0;
        std::array<double, 21> zk{}; // columns zk1 .. zk21
        double prismRight = 0;       // the patient's subjective prisms
        double prismLeft = 0;
        QString birthday; // as stored (enciphered)
    };

    // Reads Rows from the rows of a query by column name; a missing column reads as empty.
    class RowReader
    {
    public:
        explicit RowReader(const QSqlRecord& record);
        Row read(const QSqlQuery& query) const;

        // The columns a Row is read from: results columns and three patients columns.
        static const QStringList& columnNames();
        static bool isPatientColumn(const QString& name);

    private:
        enum Column {
            PatientId,
            SerialNumber,
            ResetIndex,
            Eye,
            MeasurementNumber,
            MeasureMode,
            KErrorType,
            Pupil,
            Sphere,
            Cylinder,
            Axis,
            Se,
            KAvgMm,
            K1Mm,
            K2Mm,
            KCylDiopter,
            K1Axis,
            K2Axis,
            PrismRight,
            PrismLeft,
            Birthday,
            FirstZernike,
            ColumnCount = FirstZernike + 21
        };
        std::array<int, ColumnCount> m_index{};
    };

    explicit CsvScreening(const t_UnitDisplayOptions& options);
    ~CsvScreening();

    QStringList header() const;
    void addResult(const Row& row);
    // The age, cross-eye values and verdict of every result set added.
    void evaluateResultSets();
    // The screening columns of one line, in header order.
    QStringList columns(const Row& row) const;

    // The measurement map screening evaluates for one result, without the values that
    // need both eyes: the refraction in the export's notation and rounding, corneal
    // powers of the export's keratometric index, the derived values.
    QVariantMap measurementMap(const Row& row) const;

private:
    struct RFColInfo
    {
        QString id;
        QVariantMap riskFactor;
        QVariantMap upperRiskFactor; // of a merged column
        bool merged = false;
    };
    struct CatColInfo
    {
        QString category;
        QString guidelineName;
        bool active = false;
        QList<RFColInfo> riskFactorColumns;
    };
    // The values of a result that come from its result set's other eye.
    struct ScrAnisoCache
    {
        double anisometropia = 0;
        bool anisometropiaAvailable = false;
        double kAnisometropia = 0;
        bool kAnisometropiaAvailable = false;
        double prismRight = 0;
        double prismLeft = 0;
    };
    // The results of one result set by eye and measurement number.
    struct ResultSet
    {
        QMap<int, Row> right;
        QMap<int, Row> left;
    };

    static QString setKey(const Row& row);
    static QString resultKey(const Row& row);
    void describeCategory(const QString& category);
    void evaluateResultSet(const QString& key, const ResultSet& set);
    // True unless an active category fails for one of the maps.
    bool passes(const QList<QVariantMap>& maps, int ageMonths) const;
    void appendCategoryColumns(const CatColInfo& info, const QVariantMap& map, int ageMonths,
                               QStringList& out) const;

    t_UnitDisplayOptions m_options;
    std::unique_ptr<BVScreening> m_store;
    QList<CatColInfo> m_categories;
    QHash<QString, ResultSet> m_sets;
    QHash<QString, int> m_ageMonths;          // by result set
    QHash<QString, bool> m_verdicts;          // by result set: passed
    QHash<QString, ScrAnisoCache> m_crossEye; // by result
};
