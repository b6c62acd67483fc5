/*
 * Turns stored measurement results into the screening columns of a CSV export, in two passes over
 * the rows. The constructor fixes the column layout from the configuration. The first pass files
 * rows by result set, then works out each set's age, cross-eye values and verdict into hashes. The
 * second pass looks these up for each line, evaluates the line's own result and formats it. A line
 * whose set was not evaluated first still gets all its columns, but with an unknown age and a dash
 * for the set's verdict.
 */
#include "csvscreening.h"

#include "bvscreening.h"
#include "decimalrounding.h"
#include "deploymentsettings.h"
#include "fieldcipher.h"
#include "patientage.h"
#include "rowvalue.h"
#include "screeningderivedvalues.h"
#include "unitdisplayconversion.h"

#include <QSqlQuery>
#include <QSqlRecord>

#include <algorithm>
#include <vector>

namespace {
const QStringList kCategories{QStringLiteral("refraction"), QStringLiteral("keratometry"),
                              QStringLiteral("aberrometry")};
const QString kPass = QStringLiteral("PASS");
const QString kNotPass = QStringLiteral("NOT PASS");
const QString kNone = QStringLiteral("-");
const QString kRight = QStringLiteral("OD");
const QString kLeft = QStringLiteral("OS");
const QString kObliqueLower = QStringLiteral("oblique_astigmatism_1");
const QString kObliqueUpper = QStringLiteral("oblique_astigmatism_2");

// A flag of the configuration or of an evaluation entry; `missing` when it is absent.
bool flag(const QVariantMap& map, const QString& key, bool missing)
{
    // `missing` covers only an absent key: a value that is present but does not convert to true
    // counts as false, whatever the default.
    const auto it = map.constFind(key);
    return it == map.cend() ? missing : it->toBool();
}

// A cut-off or a value of an evaluation entry, with the decimals the screening result
// pane shows it with, so that the file reads as the pane and the verdict do.
QString shown(const QVariant& value, int decimals)
{
    return DecimalRounding::fixed(value.toDouble(), decimals);
}

// The entry of an evaluation's results with that id; empty when there is none.
QVariantMap entryWithId(const QVariantList& results, const QString& id)
{
    for (const QVariant& result : results) {
        const QVariantMap entry = result.toMap();
        if (entry.value(QStringLiteral("id")).toString() == id)
            return entry;
    }
    return {};
}

// A guideline from a category's list: the first one marked selected.
QVariantMap selectedGuideline(const QVariantList& guidelines)
{
    // With none marked selected, the empty map leaves the category without risk factors, so only
    // its guideline and result columns remain.
    for (const QVariant& guideline : guidelines) {
        const QVariantMap map = guideline.toMap();
        if (flag(map, QStringLiteral("selected"), false))
            return map;
    }
    return {};
}

// The keys of a measurement map. Every map has all of them: a map is made by copying
// one that has them (which copies its tree without comparing a key) and setting the
// values in the map's own key order.
namespace MapKeys {
// Slots of the value array, not positions in the map. The 28 named keys come first, then the 21 zk
// slots, which makes Count 28 + 21 = 49.
enum Key {
    MeasureMode,
    KErrorType,
    SerialNumber,
    SpotSize,
    S,
    C,
    A,
    Se,
    KAvgDiopter,
    K1Diopter,
    K2Diopter,
    KCylDiopter,
    K1Axis,
    K2Axis,
    KAvgMm,
    K1Mm,
    K2Mm,
    Anisometropia,
    AnisometropiaAvailable,
    KAnisometropia,
    KAnisometropiaAvailable,
    Hyperopia,
    Myopia,
    Astigmatism,
    KAstigmatism,
    Rmshoa,
    RmshoaAvailable,
    Strabismus,
    Zk0,
    Count = Zk0 + 21
};

// The keys in the map's order, each with its Key.
const std::vector<std::pair<QString, int>>& sorted()
{
    static const std::vector<std::pair<QString, int>> keys = [] {
        // Position ties a name to its Key, so a key added to the enum needs its name at the same
        // place here. One name too few leaves a null pointer at the end of the array and an empty
        // key in the map.
        const char* const names[Zk0] = {"measureMode",
                                        "kErrorType",
                                        "serialNumber",
                                        "spotSize",
                                        "s",
                                        "c",
                                        "a",
                                        "se",
                                        "kAvgDiopter",
                                        "k1Diopter",
                                        "k2Diopter",
                                        "kCylDiopter",
                                        "k1Axis",
                                        "k2Axis",
                                        "kAvgMm",
                                        "k1Mm",
                                        "k2Mm",
                                        "anisometropia",
                                        "anisometropiaAvailable",
                                        "kAnisometropia",
                                        "kAnisometropiaAvailable",
                                        "hyperopia",
                                        "myopia",
                                        "astigmatism",
                                        "kAstigmatism",
                                        "rmshoa",
                                        "rmshoaAvailable",
                                        "strabismus"};
        std::vector<std::pair<QString, int>> out;
        for (int key = 0; key < Zk0; ++key)
            out.emplace_back(QString::fromLatin1(names[key]), key);
        for (int j = 0; j < 21; ++j)
            out.emplace_back(QStringLiteral("zk%1").arg(j), Zk0 + j);
        // Sorts with QString's own comparison, the one QMap orders its keys by. Text order counts,
        // not the number: zk10 to zk19 come before zk2.
        std::sort(out.begin(), out.end());
        return out;
    }();
    return keys;
}

QVariantMap filled(const std::array<QVariant, Count>& values)
{
    static const QVariantMap allKeys = [] {
        QVariantMap out;
        for (const auto& [key, index] : sorted())
            out.insert(key, QVariant());
        return out;
    }();
    QVariantMap map = allKeys;
    auto it = map.begin(); // detaches: the map's own nodes from here on
    // Assigns by position without checking a key, so the map and sorted() must hold the same keys
    // in the same order. They do as long as the names are distinct: a duplicate would make the map
    // shorter than the list and run the iterator past its end.
    for (const auto& [key, index] : sorted())
        *it++ = values[index];
    return map;
}
} // namespace MapKeys

// The measurement numbers of one eye's results, the highest first.
QList<int> highestFirst(const QMap<int, CsvScreening::Row>& results)
{
    // QMap::keys() is ascending, so reversing is enough: 1, 2, 4 becomes 4, 2, 1.
    QList<int> numbers = results.keys();
    std::reverse(numbers.begin(), numbers.end());
    return numbers;
}
} // namespace

// --- Reading rows ---

const QStringList& CsvScreening::RowReader::columnNames()
{
    static const QStringList names = [] {
        // The order must follow the Column enum, because the constructor uses a Column as an index
        // into this list. The 21 fixed names fill places 0 to 20, and zk1 lands on 21, which is
        // FirstZernike.
        QStringList out{"patient_id",
                        "device_serial_number",
                        "reset_index",
                        "eye",
                        "measurement_number",
                        "measure_mode",
                        "k_error_type",
                        "pupil",
                        "sphere",
                        "cylinder",
                        "axis",
                        "se",
                        "k_avg_mm",
                        "k1_mm",
                        "k2_mm",
                        "k_cyl_diopter",
                        "k1_axis",
                        "k2_axis",
                        "subjective_prism_right",
                        "subjective_prism_left",
                        "patient_birthday"};
        for (int j = 1; j <= 21; ++j)
            out << QStringLiteral("zk%1").arg(j);
        return out;
    }();
    return names;
}

bool CsvScreening::RowReader::isPatientColumn(const QString& name)
{
    // Relies on the three patient columns lying side by side, at places 18 to 20. An unknown name
    // gives -1, which is below that range, so the answer is false.
    return columnNames().indexOf(name) >= PrismRight && columnNames().indexOf(name) <= Birthday;
}

CsvScreening::RowReader::RowReader(const QSqlRecord& record)
{
    for (int i = 0; i < ColumnCount; ++i)
        m_index[i] = record.indexOf(columnNames().at(i));
}

CsvScreening::Row CsvScreening::RowReader::read(const QSqlQuery& query) const
{
    // QSqlRecord::indexOf gives -1 for a column the query lacks. The empty QVariant returned for
    // it then converts to 0 with toInt() and to an empty text with toString(). The other positions
    // hold only if the query has the same column layout as the record given to the constructor.
    const auto value = [this, &query](Column column) {
        return m_index[column] < 0 ? QVariant() : query.value(m_index[column]);
    };
    const auto number = [&value](Column column) {
        return RowValue::storedNumber(value(column));
    };
    Row row;
    row.patientId = value(PatientId).toInt();
    row.serialNumber = value(SerialNumber).toString();
    row.resetIndex = value(ResetIndex).toInt();
    row.eye = value(Eye).toString();
    row.measurementNumber = value(MeasurementNumber).toInt();
    row.measureMode = value(MeasureMode).toInt();
    row.kErrorType = value(KErrorType).toInt();
    row.pupil = number(Pupil);
    row.sphere = number(Sphere);
    row.cylinder = number(Cylinder);
    row.axis = number(Axis);
    row.se = number(Se);
    row.kAvgMm = number(KAvgMm);
    row.k1Mm = number(K1Mm);
    row.k2Mm = number(K2Mm);
    row.kCylDiopter = number(KCylDiopter);
    row.k1Axis = number(K1Axis);
    row.k2Axis = number(K2Axis);
    // Column names count from 1 and the array from 0, so column zk1 goes to zk[0] and, in
    // measurementMap(), to the map key zk0.
    for (int j = 0; j < 21; ++j)
        row.zk[j] = number(Column(FirstZernike + j));
    row.prismRight = ScreeningDerivedValues::prismValue(value(PrismRight));
    row.prismLeft = ScreeningDerivedValues::prismValue(value(PrismLeft));
    row.birthday = value(Birthday).toString();
    return row;
}

// --- The description of the columns ---

CsvScreening::CsvScreening(const t_UnitDisplayOptions& options)
    : m_options(options)
    , m_store(std::make_unique<BVScreening>())
{
    m_store->loadForReading(); // the application's store alone repairs the file
    for (const QString& category : kCategories)
        describeCategory(category);
}

// Defined here because the unique_ptr needs the complete BVScreening to delete it, and the header
// only declares that class.
CsvScreening::~CsvScreening() = default;

// Copies the selected guideline's risk factors, in their own order, into the list that header()
// and columns() both work from. That shared list keeps headings and values aligned. An inactive
// category is described too, so its columns still appear.
void CsvScreening::describeCategory(const QString& category)
{
    CatColInfo info;
    info.category = category;
    info.guidelineName = m_store->selectedGuidelineName(category);
    info.active = m_store->categoryActive(category);
    const QVariantMap guideline = selectedGuideline(m_store->guidelinesForCategory(category));
    // The two oblique-astigmatism factors share one column, at the second one's place,
    // when the first comes before the second.
    QVariantMap pendingLower;
    bool lowerPending = false;
    for (const QVariant& entry : guideline.value(QStringLiteral("riskFactors")).toList()) {
        const QVariantMap factor = entry.toMap();
        const QString id = factor.value(QStringLiteral("id")).toString();
        // The lower factor adds no column yet. It is held until the upper one turns up, and both
        // then go out as one entry with the id oblique_astigmatism, which is also the id looked up
        // in the evaluation's results. Any id that contains the name matches, whatever its case.
        if (id.contains(kObliqueLower, Qt::CaseInsensitive)) {
            pendingLower = factor;
            lowerPending = true;
        } else if (id.contains(kObliqueUpper, Qt::CaseInsensitive)) {
            if (lowerPending)
                info.riskFactorColumns.append(
                    {QStringLiteral("oblique_astigmatism"), pendingLower, factor, true});
            lowerPending = false;
        } else if (!id.isEmpty()) {
            info.riskFactorColumns.append({id, factor, {}, false});
        }
    }
    m_categories.append(info);
}

// The number of columns has to match what appendCategoryColumns() writes: a category with n
// factors takes 2n + 2, active or not, and the set's verdict adds one. Categories with 3, 4 and 2
// factors make 8 + 10 + 6 + 1 = 25.
QStringList CsvScreening::header() const
{
    QStringList out;
    for (const CatColInfo& info : m_categories) {
        out << info.category + QStringLiteral("_guideline");
        for (const RFColInfo& column : info.riskFactorColumns) {
            const QString prefix = info.category + QLatin1Char('_') + column.id;
            out << prefix + QStringLiteral("_comparator_cutoff_(value)")
                << prefix + QStringLiteral("_result");
        }
        out << info.category + QStringLiteral("_result");
    }
    out << QStringLiteral("screening_result");
    return out;
}

// --- The measurement map ---

QVariantMap CsvScreening::measurementMap(const Row& row) const
{
    using namespace UnitDisplayConversion;
    namespace Derived = ScreeningDerivedValues;
    double sphere = row.sphere;
    double cylinder = row.cylinder;
    double axis = row.axis;
    double se = row.se;
    // Notation comes before precision, so that the rounding is applied to the numbers in the
    // notation the export shows.
    applyCylinderNotation(Variant::MeasurementMap, sphere, cylinder, axis, se, m_options.cylinderNotation);
    for (double* value : {&sphere, &cylinder, &se})
        applyDiopterPrecision(*value, m_options.diopterPrecision);
    applyAxisPrecision(Variant::MeasurementMap, axis, m_options.axisPrecision);
    double kCylDiopter = row.kCylDiopter;
    double unusedAxis = 0; // the map keeps the corneal axes as stored
    applyCornealCylinderNotation(Variant::MeasurementMap, kCylDiopter, unusedAxis,
                                 m_options.cylinderNotation);

    std::array<QVariant, MapKeys::Count> values;
    values[MapKeys::MeasureMode] = row.measureMode;
    values[MapKeys::KErrorType] = row.kErrorType;
    values[MapKeys::SerialNumber] = row.serialNumber;
    values[MapKeys::SpotSize] = row.pupil;
    values[MapKeys::S] = sphere;
    values[MapKeys::C] = cylinder;
    values[MapKeys::A] = axis;
    values[MapKeys::Se] = se;
    values[MapKeys::KCylDiopter] = kCylDiopter;
    values[MapKeys::K1Axis] = row.k1Axis;
    values[MapKeys::K2Axis] = row.k2Axis;
    values[MapKeys::KAvgMm] = row.kAvgMm;
    values[MapKeys::K1Mm] = row.k1Mm;
    values[MapKeys::K2Mm] = row.k2Mm;
    for (int j = 0; j < 21; ++j)
        values[MapKeys::Zk0 + j] = row.zk[j];
    // Start values, so that no derived key holds an invalid QVariant. Anisometropia and strabismus
    // have no step of their own in this method: evaluateResultSet() and columns() supply them
    // later.
    for (int key : {MapKeys::KAvgDiopter, MapKeys::K1Diopter, MapKeys::K2Diopter, MapKeys::Anisometropia,
                    MapKeys::KAnisometropia, MapKeys::Hyperopia, MapKeys::Myopia, MapKeys::Astigmatism,
                    MapKeys::KAstigmatism, MapKeys::Rmshoa, MapKeys::Strabismus})
        values[key] = 0.0;
    for (int key :
         {MapKeys::AnisometropiaAvailable, MapKeys::KAnisometropiaAvailable, MapKeys::RmshoaAvailable})
        values[key] = false;

    // The derived steps get their inputs from the map itself, so the stored values must be in it
    // before the first step runs.
    QVariantMap map = MapKeys::filled(values);
    Derived::calculateCornealPowers(map, m_options.keratometryIndex);
    Derived::calculateHyperopia(map);
    Derived::calculateMyopia(map);
    Derived::calculateAstigmatism(map);
    Derived::calculatekAstigmatism(map);
    Derived::calculateRmsHoa(map);
    return map;
}

// --- The pre-pass over the results ---

QString CsvScreening::setKey(const Row& row)
{
    // The separators keep neighbouring parts apart: without them, patient 1 with serial number 23
    // and patient 12 with serial number 3 would share a key.
    return QString::number(row.patientId) + QLatin1Char('|') + row.serialNumber + QLatin1Char('|') +
           QString::number(row.resetIndex);
}

QString CsvScreening::resultKey(const Row& row)
{
    return setKey(row) + QLatin1Char('|') + row.eye + QLatin1Char('|') +
           QString::number(row.measurementNumber);
}

// Rows whose eye is neither OD nor OS are left out, so columns() finds no cross-eye values for
// them. A second row with the same set, eye and measurement number replaces the first. The set is
// created only after the eye check, so a stored set has at least one result.
void CsvScreening::addResult(const Row& row)
{
    if (row.eye != kRight && row.eye != kLeft)
        return;
    ResultSet& set = m_sets[setKey(row)];
    (row.eye == kRight ? set.right : set.left).insert(row.measurementNumber, row);
}

// Call it once all results of a set are in, because the pairing starts from the highest
// measurement numbers. The rows are dropped afterwards; the ages, cross-eye values and verdicts
// stay for columns().
void CsvScreening::evaluateResultSets()
{
    for (auto it = m_sets.cbegin(); it != m_sets.cend(); ++it)
        evaluateResultSet(it.key(), *it);
    m_sets.clear();
}

void CsvScreening::evaluateResultSet(const QString& key, const ResultSet& set)
{
    // The age from the birthday of the set's first result: the lowest measurement
    // number, the right eye first.
    const Row* first = nullptr;
    if (!set.right.isEmpty())
        first = &set.right.first();
    // The strict comparison lets the right eye win a tie: right 2 with left 1 takes the left,
    // right 1 with left 1 takes the right. `first` is set after this, since addResult() never
    // leaves a set empty.
    if (!set.left.isEmpty() && (!first || set.left.firstKey() < first->measurementNumber))
        first = &set.left.first();
    const FieldCipher cipher(DeploymentSettings::fieldCipherPassphrase());
    const int ageMonths = PatientAge::months(cipher.decrypt(first->birthday));
    m_ageMonths.insert(key, ageMonths);

    const QList<int> right = highestFirst(set.right);
    const QList<int> left = highestFirst(set.left);
    const qsizetype pairs = std::min(right.size(), left.size());
    QList<QVariantMap> verdictMaps;
    // Pairs go by rank from the top, not by equal numbers. Right 1, 2, 3 and left 1, 2 give the
    // pairs 3 with 2 and 2 with 1, and right 1 remains for the loop below.
    for (qsizetype p = 0; p < pairs; ++p) {
        const Row& rightRow = set.right[right[p]];
        const Row& leftRow = set.left[left[p]];
        QVariantMap rightMap = measurementMap(rightRow);
        QVariantMap leftMap = measurementMap(leftRow);
        ScreeningDerivedValues::calculateAnisometropia(rightMap, leftMap);
        ScreeningDerivedValues::calculatekAnisometropia(rightMap, leftMap);
        // Read from the right map but stored for both rows, so both eyes' lines carry the same
        // cross-eye numbers. columns() picks the prism by the line's eye.
        const ScrAnisoCache crossEye{rightMap.value(QStringLiteral("anisometropia")).toDouble(),
                                     rightMap.value(QStringLiteral("anisometropiaAvailable")).toBool(),
                                     rightMap.value(QStringLiteral("kAnisometropia")).toDouble(),
                                     rightMap.value(QStringLiteral("kAnisometropiaAvailable")).toBool(),
                                     rightRow.prismRight,
                                     leftRow.prismLeft};
        m_crossEye.insert(resultKey(rightRow), crossEye);
        m_crossEye.insert(resultKey(leftRow), crossEye);
        // Only the pair of rank 0, the latest of each eye, counts for the set's verdict. Older
        // pairs matter just for their own lines.
        if (p == 0)
            verdictMaps = {rightMap, leftMap};
    }
    // Results without a partner: no cross-eye values, their own eye's prism.
    for (qsizetype i = pairs; i < right.size(); ++i) {
        const Row& row = set.right[right[i]];
        m_crossEye.insert(resultKey(row), ScrAnisoCache{0, false, 0, false, row.prismRight, 0});
    }
    for (qsizetype i = pairs; i < left.size(); ++i) {
        const Row& row = set.left[left[i]];
        m_crossEye.insert(resultKey(row), ScrAnisoCache{0, false, 0, false, 0, row.prismLeft});
    }

    // The set's verdict from its latest right and left results.
    if (pairs == 0) {
        // Without a pair only one eye has results, so one of these two branches runs and the
        // verdict rests on that eye's latest result.
        if (!right.isEmpty())
            verdictMaps.append(measurementMap(set.right[right.first()]));
        if (!left.isEmpty())
            verdictMaps.append(measurementMap(set.left[left.first()]));
    }
    m_verdicts.insert(key, passes(verdictMaps, ageMonths));
}

bool CsvScreening::passes(const QList<QVariantMap>& maps, int ageMonths) const
{
    // One failing map in one active category settles the verdict, so the search stops there. With
    // no active category the set passes, and an evaluation without a `passed` entry counts as
    // passed.
    for (const CatColInfo& info : m_categories) {
        if (!info.active)
            continue;
        for (const QVariantMap& map : maps) {
            if (!flag(m_store->evaluate(info.category, map, ageMonths), QStringLiteral("passed"), true))
                return false;
        }
    }
    return true;
}

// --- The columns of one line ---

QStringList CsvScreening::columns(const Row& row) const
{
    QVariantMap map = measurementMap(row);
    const auto crossEye = m_crossEye.constFind(resultKey(row));
    if (crossEye != m_crossEye.cend()) {
        map.insert(QStringLiteral("anisometropia"), crossEye->anisometropia);
        map.insert(QStringLiteral("anisometropiaAvailable"), crossEye->anisometropiaAvailable);
        map.insert(QStringLiteral("kAnisometropia"), crossEye->kAnisometropia);
        map.insert(QStringLiteral("kAnisometropiaAvailable"), crossEye->kAnisometropiaAvailable);
        ScreeningDerivedValues::calculateStrabismus(map, row.eye == kRight ? crossEye->prismRight
                                                                           : crossEye->prismLeft);
    }
    const QString set = setKey(row);
    const int ageMonths = m_ageMonths.value(set, PatientAge::unknownMonths);

    QStringList out;
    for (const CatColInfo& info : m_categories)
        appendCategoryColumns(info, map, ageMonths, out);
    const auto verdict = m_verdicts.constFind(set);
    // This verdict belongs to the whole set, so each line of the set repeats it, even when the
    // line's own category results differ.
    out << (verdict == m_verdicts.cend() ? kNone : *verdict ? kPass : kNotPass);
    return out;
}

void CsvScreening::appendCategoryColumns(const CatColInfo& info, const QVariantMap& map, int ageMonths,
                                         QStringList& out) const
{
    if (!info.active) {
        out << kNone;
        for (qsizetype i = 0; i < info.riskFactorColumns.size(); ++i)
            out << kNone << kNone;
        out << kNone;
        return;
    }
    out << info.guidelineName;
    const QVariantMap evaluation = m_store->evaluate(info.category, map, ageMonths);
    const QVariantList results = evaluation.value(QStringLiteral("results")).toList();
    for (const RFColInfo& column : info.riskFactorColumns) {
        const QVariantMap entry = entryWithId(results, column.id);
        // A factor is shown only when it is active (both halves, if merged) and the evaluation has
        // an entry that says it was not skipped. The defaults differ: a missing `active` counts as
        // active, a missing `skipped` as skipped.
        const bool live = flag(column.riskFactor, QStringLiteral("active"), true) &&
                          (!column.merged || flag(column.upperRiskFactor, QStringLiteral("active"), true)) &&
                          !entry.isEmpty() && !flag(entry, QStringLiteral("skipped"), true);
        if (!live) {
            out << kNone << kNone;
            continue;
        }
        const int cutoffDecimals = m_store->cutoffDecimals(column.id);
        const int valueDecimals = m_store->displayDecimals(info.category, column.id);
        if (column.merged) {
            // One arg() call with all the texts fills the places in a single pass, so a percent
            // sign inside an operator is not taken for a place.
            out << QStringLiteral("%1 %2 and %3 %4 (%5)")
                       .arg(entry.value(QStringLiteral("opLower")).toString(),
                            shown(entry.value(QStringLiteral("cutoffLower")), cutoffDecimals),
                            entry.value(QStringLiteral("opUpper")).toString(),
                            shown(entry.value(QStringLiteral("cutoffUpper")), cutoffDecimals),
                            shown(entry.value(QStringLiteral("value")), valueDecimals));
        } else {
            // The operator comes from the configuration, the cut-off and the value from the
            // evaluation. A comparison of >= with cut-off 1.5 and value 2.5, at one decimal each,
            // reads ">= 1.5 (2.5)".
            out << QStringLiteral("%1 %2 (%3)")
                       .arg(column.riskFactor.value(QStringLiteral("comparison")).toString(),
                            shown(entry.value(QStringLiteral("cutoff")), cutoffDecimals),
                            shown(entry.value(QStringLiteral("value")), valueDecimals));
        }
        out << (flag(entry, QStringLiteral("triggered"), false) ? kNotPass : kPass);
    }
    out << (flag(evaluation, QStringLiteral("passed"), true) ? kPass : kNotPass);
}
