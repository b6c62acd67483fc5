#pragma once

#include "patientage.h"

#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QString>
#include <QUrl>
#include <QVariantList>
#include <QVariantMap>

#include <functional>
#include <memory>

class GuidelineEvaluator;
class ScreeningMeasurement;

// The screening configuration store: three categories (refraction, keratometry,
// aberrometry), each with an active flag and guidelines made of risk factors with
// age-dependent cut-offs, kept in "screening/screening.json" under the application
// data folder. The screens share the application's instance; the report, the CSV
// export and each screening batch make their own. Failures are reported through the
// bool results, errorOccurred and (an unusable file at load) configFileUnusable; edits
// and evaluation report none.
class BVScreening : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QVariantMap config READ config NOTIFY configChanged)
    Q_PROPERTY(QVariantList categoryList READ categoryList NOTIFY categoryListChanged)
    Q_PROPERTY(QString configFilePath READ configFilePath CONSTANT)

public:
    explicit BVScreening(QObject* parent = nullptr);
    // Writes edits whose deferred save has not fired yet.
    ~BVScreening() override;

    QVariantMap config() const { return m_config; }
    QVariantList categoryList() const { return m_categoryList; }
    QString configFilePath() const { return m_configFilePath; }

    // --- File, import and export ---
    // Reads the file; without a usable one the built-in configuration is used and
    // written, and a file that holds something else is first kept aside under
    // ".invalid" (".invalid.2" and so on beside earlier ones). Only the application's store on the interface
    // thread calls it.
    Q_INVOKABLE bool load();
    // Reads the file as load() does, without ever writing or moving it: for the stores
    // of an export or a report on their own threads.
    bool loadForReading();
    // Writes the configuration now.
    Q_INVOKABLE bool save();
    // Adopts the configuration a device carries, when it passes the check and differs
    // from the one in use; false (with errorOccurred) when refused or not written.
    Q_INVOKABLE bool save(const QJsonObject& json);
    // Local files only.
    Q_INVOKABLE bool importFrom(const QUrl& fileUrl);
    Q_INVOKABLE bool exportTo(const QUrl& fileUrl);
    Q_INVOKABLE QString documentsPath() const;

    // --- Editing; an unknown category, guideline or index changes nothing ---
    Q_INVOKABLE bool categoryActive(const QString& category) const;
    Q_INVOKABLE void setCategoryActive(const QString& category, bool active);
    Q_INVOKABLE QVariantList guidelinesForCategory(const QString& category) const;
    // "None" when no guideline is selected.
    Q_INVOKABLE QString selectedGuidelineName(const QString& category) const;
    Q_INVOKABLE QString selectedGuidelineId(const QString& category) const;
    Q_INVOKABLE void selectGuideline(const QString& category, const QString& guidelineId, bool isShadow);
    Q_INVOKABLE void updateGuidelineName(const QString& category, const QString& guidelineId,
                                         const QString& newName);
    // Only editable guidelines are deleted.
    Q_INVOKABLE void deleteGuideline(const QString& category, const QString& guidelineId);
    Q_INVOKABLE void createGuideline(const QString& category, const QVariantMap& guideline);
    Q_INVOKABLE QVariantList riskFactors(const QString& category, const QString& guidelineId) const;
    Q_INVOKABLE void updateRiskFactor(const QString& category, const QString& guidelineId,
                                      int riskFactorIndex, const QString& field, const QVariant& value);
    Q_INVOKABLE QVariantList defaultRiskFactors(const QString& category) const;

    // --- Evaluation of one eye's result row with its derived values ---
    Q_INVOKABLE QVariantMap evaluate(const QString& category, const QVariantMap& measurements,
                                     int patientAgeMonths) const;
    Q_INVOKABLE QVariantMap evaluateAll(const QVariantMap& measurements, int patientAgeMonths) const;
    // evaluateAll of the stored measurement and age.
    Q_INVOKABLE QVariantMap reevaluateAll() const;
    // evaluateAll's "passed" alone, without building the results.
    bool passes(const QVariantMap& measurements, int patientAgeMonths) const;
    // The same of a row in typed form, judged alike.
    bool passes(const ScreeningMeasurement& measurement, int patientAgeMonths) const;
    QList<QString> activeCategories() const;
    Q_INVOKABLE bool hasActiveCategories() const;
    QList<QString> activeRiskFactors(const QString& category) const;
    Q_INVOKABLE bool hasActiveRiskFactors(const QString& category) const;
    Q_INVOKABLE bool hasActiveRiskFactors() const;
    Q_INVOKABLE QVariantList selectedRiskFactors(const QString& category) const;
    // The decimals a result row's value is shown with, the precision it is judged at.
    Q_INVOKABLE int displayDecimals(const QString& category, const QString& riskFactorId) const;
    // The decimals a risk factor's cut-off is shown with.
    Q_INVOKABLE int cutoffDecimals(const QString& riskFactorId) const;
    Q_INVOKABLE QVariantMap getMeasurements() const { return m_measurements; }
    Q_INVOKABLE void setMeasurements(const QVariantMap& measurements) { m_measurements = measurements; }
    Q_INVOKABLE int getPatientAge() const { return m_patientAge; }
    Q_INVOKABLE void setPatientAge(int patientAge) { m_patientAge = patientAge; }

    // The derived values of one result set's rows, the OS rows and the OD rows each
    // newest first: {"left": [...], "right": [...]}, one map of derived keys per row.
    // The n-th newest rows of the two eyes are paired; rows without a partner get no
    // anisometropia. The prisms are the patient's subjective prisms as stored.
    Q_INVOKABLE QVariantMap derivedValues(const QVariantList& leftRows, const QVariantList& rightRows,
                                          const QVariant& prismOS, const QVariant& prismOD) const;

    // For a store that evaluates a copy of another store's configuration: takes it
    // without touching the file and without a signal.
    void useConfiguration(const QVariantMap& config);

signals:
    void configChanged(bool isShadow);
    void configChangedShadow();
    void categoryListChanged();
    void categoryActiveChanged(QString category, bool active);
    void guidelineSelected(QString category, QString guidelineId);
    void guidelineNameChanged(QString category, QString guidelineId, QString newName);
    void guidelineAdded(QString category, QString guidelineId);
    void guidelineRemoved(QString category, QString guidelineId);
    void riskFactorChanged(QString category, QString guidelineId, int riskFactorIndex, QString field,
                           QVariant value);
    void fileLoaded(QString filePath);
    void fileSaved(QString filePath);
    void errorOccurred(QString message);
    // load() found a configuration file it cannot use and uses the built-in guidelines;
    // the file is kept. Why, and where, is in the log.
    void configFileUnusable();

private:
    // Invalid: not JSON; Rejected: JSON that fails the configuration check.
    enum class ReadStatus { Missing, Unreadable, Invalid, Rejected, Parsed };
    // The file's configuration; `problem` says why an Invalid or Rejected file is unused.
    static QVariantMap readFromFile(const QString& path, ReadStatus* status, QString* problem);
    bool loadFile(bool repair);
    bool keepInvalidFileAside(const QString& path);
    // Writes the configuration file; reports a failure with "Cannot write: ...".
    bool writeToFile(const QString& path);
    bool writeToFile(const QString& path, const QJsonObject& json);
    // Writes the configuration file whole or not at all; a failure is logged with its
    // cause and told by errorOccurred.
    bool writeConfigFile(const QString& path, const QJsonObject& json);
    static bool writeJson(const QString& path, const QJsonObject& json, QString* error);
    void rebuildCategoryList();
    void scheduleSave();
    void writeDeferredSave();

    void replaceConfig(const QVariantMap& config);
    void replaceCategory(const QString& category, const QVariantMap& object);
    void replaceGuidelines(const QString& category, const QVariantList& guidelines);
    // Applies `change` to the first guideline with that id of a category in the
    // configuration; false, with nothing changed, when there is none or it declines.
    bool changeGuideline(const QString& category, const QString& guidelineId,
                         const std::function<bool(QVariantMap&)>& change);
    // The position of the first guideline with that id; -1 when there is none.
    static int guidelineIndex(const QVariantList& guidelines, const QString& guidelineId);
    QVariantMap selectedGuideline(const QString& category) const;
    // The end of every edit, after its own signal: configChanged and the deferred save.
    void concludeEdit(bool isShadow = false);
    const GuidelineEvaluator& evaluator() const;

    QVariantMap m_config;
    QVariantList m_categoryList;
    const QString m_configFilePath;
    bool m_savePending = false;
    QVariantMap m_measurements;
    int m_patientAge = PatientAge::unknownMonths; // until a result card sets its patient's
    // The configuration read into evaluation form; made on first use after a change.
    mutable std::unique_ptr<GuidelineEvaluator> m_evaluator;
};
