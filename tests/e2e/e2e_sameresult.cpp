// Whole-program run: one result shows the same numbers wherever the program shows it.
// The real program from qrc:/main, headless, in a temporary data folder, against the
// device at BRENVIK_SIMULATOR (the keratometry model). The unit display options are
// set on the device and in the program alike, away from their defaults (1/8 D, axes
// to 10 degrees, plus cylinder, keratometry in dioptres at the keratometric index
// 1.3315, where the device measures at 1.3375); then the newest
// right-eye result's sphere, cylinder, axis, spherical equivalent, K1 and K2 are read
// off its card on the connected page, from the PDF report of that result made through
// the options menu's wizard (as text, with pdftotext), from its row of the CSV export
// and off its card on the patient page once the set is linked to a patient, and
// compared. The RMS of the higher-order aberrations in the PDF's Zernike chart is
// compared with the one of the coefficients in the CSV row.
// It prints one line per step and exits 0 when every step passed.
//
//   e2e_sameresult [--security-code CODE] [--timeout SECONDS]
#include "maincontroller.h"
#include "projectenums.h"
#include "uiscript.h"
#include "windowobjects.h"

#include <QAbstractItemModel>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QQuickItem>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextStream>
#include <QUrl>

#include <cmath>

namespace {

constexpr int kPin = 2580;

// The unit display options of the run: the device's settings keys with their values,
// and the same in the program's own options.
const struct
{
    const char* key;
    int value;
} kDeviceUnits[] = {{"diopter_precision", 1},
                    {"axis_precision", 2},
                    {"cyl_notation", 1},
                    {"keratometryUnit", 1},
                    {"keratometricIdx", 0}};

// The quantities compared, in the order the report lists them.
const QStringList kQuantities{QStringLiteral("sphere"), QStringLiteral("cylinder"), QStringLiteral("axis"),
                              QStringLiteral("se"),     QStringLiteral("k1"),       QStringLiteral("k2")};

// The number in a shown text ("+1.38 D", "95º", "43.27 D"); NaN when there is none.
double numberIn(const QString& text)
{
    static const QRegularExpression number(QStringLiteral("[-+]?\\d+(\\.\\d+)?"));
    const QRegularExpressionMatch match = number.match(text);
    return match.hasMatch() ? match.captured().toDouble() : std::nan("");
}

// Two decimals, halves away from zero, as the screens show a value.
QString twoDecimals(double value)
{
    const double rounded = std::round(std::abs(value) * 100.0) / 100.0;
    return QString::number(value < 0 && rounded != 0 ? -rounded : rounded, 'f', 2);
}

class SameResultRun : public UiScript
{
public:
    SameResultRun()
        : UiScript(QStringLiteral("e2e_sameresult"))
    {}

private:
    using Values = QMap<QString, QString>; // quantity -> the value as shown, two decimals

    void plan() override
    {
        planLogin(QString::number(kPin));
        planConnect(option(QStringLiteral("security-code"), qEnvironmentVariable("BRENVIK_SECURITY_CODE")));
        planUnits();
        planConnectedCard();
        planReport();
        planCsv();
        planPatientCard();
        act(QStringLiteral("every screen and output shows the same numbers"), [this] { return compare(); });
    }

    MainController* controller() const { return qobject_cast<MainController*>(facade()); }

    // A reason an awaited step is not there yet, written once.
    bool note(const QString& reason) const
    {
        if (reason != m_lastNote)
            m_out << "e2e_sameresult: (" << reason << ")\n";
        m_lastNote = reason;
        return false;
    }

    // --- the unit display options ---

    void planUnits()
    {
        const QString page = QStringLiteral("deviceConnectedPage");
        until(QStringLiteral("the connected page shows the keratometry model"), [=, this] {
            return read(page, "__deviceModel").toInt() == ProjectEnums::BVSOLO_MAX_KERATOMETRY;
        });
        act(QStringLiteral("set the unit display options on the device and in the program"), [this] {
            MainController* facade = controller();
            if (!facade)
                return false;
            bool sent = true;
            for (const auto& unit : kDeviceUnits)
                sent = facade->updateSettings(QString::fromLatin1(unit.key), unit.value) && sent;
            // diopter, axis, cylinder notation, eye notation, keratometry unit (D), index,
            // match the device, acuity notation
            facade->setUnitDisplayConfiguration(1, 2, 1, 0, 1, 0, 0, 1);
            return sent;
        });
        until(QStringLiteral("the connected page shows in those options"), [=, this] {
            return read(page, "__diopterPrecision").toInt() == 1 &&
                   read(page, "__axisPrecision").toInt() == 2 &&
                   read(page, "__cylinderNotation").toInt() == 1 &&
                   read(page, "__keratometryIndex").toInt() == 0;
        });
    }

    // --- the cards ---

    // The first (newest) card of the right eye on `page`.
    QQuickItem* newestRightCard(const QString& page) const
    {
        auto* view = qobject_cast<QQuickItem*>(find(page + QStringLiteral("/testResults/dateGroup/viewOD")));
        QQuickItem* card = nullptr;
        if (!view || view->property("count").toInt() == 0 ||
            !QMetaObject::invokeMethod(view, "itemAtIndex", Q_RETURN_ARG(QQuickItem*, card), Q_ARG(int, 0)))
            return nullptr;
        return card;
    }

    bool readCard(const QString& page, Values& values, QVariantMap* row = nullptr) const
    {
        QQuickItem* card = newestRightCard(page);
        if (!card)
            return note(QStringLiteral("no card on ") + page);
        const auto shown = [card](const char* name) {
            QObject* item = WindowObjects::findIn(card, QString::fromLatin1(name));
            return item ? item->property("value").toString() : QString();
        };
        const char* const rows[] = {"sResult", "cResult", "aResult", "seResult", "k1Result", "k2Result"};
        values.clear();
        for (int i = 0; i < kQuantities.size(); ++i) {
            const double value = numberIn(shown(rows[i]));
            if (std::isnan(value))
                return note(
                    QStringLiteral("the card's %1 shows \"%2\"").arg(QLatin1String(rows[i]), shown(rows[i])));
            values.insert(kQuantities[i], kQuantities[i] == QLatin1String("axis") ? QString::number(value)
                                                                                  : twoDecimals(value));
        }
        if (row) {
            // The card's result entry: the first row of the list the view shows.
            auto* view =
                qobject_cast<QQuickItem*>(find(page + QStringLiteral("/testResults/dateGroup/viewOD")));
            auto* model = view ? qvariant_cast<QAbstractItemModel*>(view->property("model")) : nullptr;
            row->clear();
            if (!model || model->rowCount() == 0)
                return note(QStringLiteral("the card has no result entry"));
            const QHash<int, QByteArray> roles = model->roleNames();
            for (auto it = roles.cbegin(); it != roles.cend(); ++it)
                row->insert(QString::fromLatin1(it.value()), model->data(model->index(0, 0), it.key()));
        }
        return true;
    }

    void planConnectedCard()
    {
        const QString page = QStringLiteral("deviceConnectedPage");
        until(QStringLiteral("the device's results are synchronised"), [this] {
            MainController* facade = controller();
            return facade && facade->property("databaseStatus").toInt() == ProjectEnums::SYNCED &&
                   !facade->getFilteredRecords(false, QString(), QString(), 0).isEmpty();
        });
        until(QStringLiteral("the connected page's newest right-eye card shows its values"), [=, this] {
            return readCard(page, m_connected, &m_result) &&
                   (m_result.value(QStringLiteral("measureMode")).toInt() == 0 ||
                    note(QStringLiteral("the newest right-eye result has measure mode ") +
                         m_result.value(QStringLiteral("measureMode")).toString()));
        });
        act(QStringLiteral("create a patient for the result set"), [this] { return createPatient(); });
        until(QStringLiteral("the patient is linked"), [=, this] {
            m_studyId = read(page, "studyID").toString();
            return !m_studyId.isEmpty() && m_studyId != QLatin1String("-") &&
                   read(page, "__studyID").toString() == m_studyId;
        });
    }

    // --- the PDF report, through the options menu's wizard ---

    void planReport()
    {
        planOpenWizard();
        act(QStringLiteral("generate"), [this] { return clickOnPage(QStringLiteral("generateBtn")); });
        until(QStringLiteral("the PDF's save dialog opens"), [this] {
            QObject* dialog = onWizardPage(QStringLiteral("pdfSaveDialog"));
            return dialog && dialog->property("visible").toBool();
        });
        act(QStringLiteral("name the PDF"), [this] {
            // The offscreen platform's dialog cannot be typed into: it closes, and the
            // page takes the path as the dialog's answer.
            QObject* dialog = onWizardPage(QStringLiteral("pdfSaveDialog"));
            QQuickItem* page = wizardPage();
            const QString url = QUrl::fromLocalFile(pdfPath()).toString(QUrl::FullyEncoded);
            return m_folder.isValid() && dialog && page && QMetaObject::invokeMethod(dialog, "close") &&
                   QMetaObject::invokeMethod(page, "pdfAccepted", Q_ARG(QVariant, url));
        });
        until(QStringLiteral("the wizard shows an outcome"),
              [this] { return onPage("isReadyScreenPage") || onPage("isFailedScreenPage"); });
        act(QStringLiteral("the report is written"), [this] {
            return onPage("isReadyScreenPage") && readPdf() && clickOnPage(QStringLiteral("messageButton"));
        });
        until(QStringLiteral("the options menu is closed"), [this] {
            return !read(QStringLiteral("topNavBar/hamburgerMenu/moreOptionsPane"), "visible").toBool();
        });
    }

    QString pdfPath() const { return m_folder.filePath(QStringLiteral("report.pdf")); }

    // The report's text in its layout: each row of a measurement table is one line,
    // the right eye's column first.
    bool readPdf()
    {
        const QString tool = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
        if (tool.isEmpty()) {
            m_out << "e2e_sameresult: pdftotext is not installed (poppler-utils)\n";
            return false;
        }
        QProcess process;
        process.start(tool, {QStringLiteral("-layout"), pdfPath(), QStringLiteral("-")});
        if (!process.waitForFinished(30000) || process.exitCode() != 0)
            return false;
        const QStringList lines = QString::fromUtf8(process.readAllStandardOutput()).split(QLatin1Char('\n'));
        // The right eye's value of the first line that has the row's label with a value:
        // the report sets the left eye's column first, the right eye's last.
        const auto rightEyeValue = [&lines](const QString& label, const QString& unit) {
            const QRegularExpression row(QStringLiteral("(^|\\s)%1\\s+([-+]?\\d+(\\.\\d+)?)\\s*%2")
                                             .arg(QRegularExpression::escape(label), unit));
            for (const QString& line : lines) {
                QString last;
                for (auto it = row.globalMatch(line); it.hasNext();)
                    last = it.next().captured(2);
                if (!last.isEmpty())
                    return last;
            }
            return QString();
        };
        const QString dioptres = QStringLiteral("D");
        const QString degrees = QStringLiteral("[º°]");
        const struct
        {
            const char* quantity;
            const char* label;
            const QString& unit;
        } rows[] = {{"sphere", "Sphere", dioptres}, {"cylinder", "Cylinder", dioptres},
                    {"axis", "Axis", degrees},      {"se", "Spherical equivalent", dioptres},
                    {"k1", "K1", dioptres},         {"k2", "K2", dioptres}};
        m_pdf.clear();
        for (const auto& row : rows) {
            const QString text = rightEyeValue(QString::fromLatin1(row.label), row.unit);
            if (!text.isEmpty()) {
                const double value = text.toDouble();
                m_pdf.insert(QString::fromLatin1(row.quantity),
                             QLatin1String(row.quantity) == QLatin1String("axis") ? QString::number(value)
                                                                                  : twoDecimals(value));
            }
        }
        // The Zernike page shows the left eye's charts, then the right eye's: low orders,
        // then high orders.
        QStringList rms;
        static const QRegularExpression rmsText(QStringLiteral("RMS:\\s*(\\d+\\.\\d+)"));
        for (const QString& line : lines) {
            if (line.trimmed() == QLatin1String("Right eye"))
                rms.clear();
            for (auto it = rmsText.globalMatch(line); it.hasNext();)
                rms << it.next().captured(1);
        }
        m_pdfRms = rms.size() == 2 ? rms.at(1) : QString();
        if (m_pdf.size() != kQuantities.size() || m_pdfRms.isEmpty()) {
            m_out << "e2e_sameresult: the report's text:\n" << lines.join(QLatin1Char('\n')) << "\n";
            return false;
        }
        return true;
    }

    // --- the CSV export ---

    void planCsv()
    {
        act(QStringLiteral("export the result set to CSV"), [this] {
            MainController* facade = controller();
            if (!facade)
                return false;
            QObject::connect(facade, &MainController::databaseSaved, this, [this] { m_csvDone = 1; });
            QObject::connect(facade, &MainController::exportFailed, this, [this] { m_csvDone = -1; });
            facade->exportSelectionToCSV(
                {QVariantMap{{QStringLiteral("patientId"), m_result.value(QStringLiteral("patientId"))},
                             {QStringLiteral("serialNumber"), m_result.value(QStringLiteral("serialNumber"))},
                             {QStringLiteral("resetIndex"), m_result.value(QStringLiteral("resetIndex"))},
                             {QStringLiteral("studyId"), m_studyId}}});
            return true;
        });
        until(QStringLiteral("the export is written"), [this] { return m_csvDone != 0; });
        act(QStringLiteral("read the result's row"), [this] { return m_csvDone == 1 && readCsv(); });
    }

    // Plain comma-separated fields: the columns compared hold numbers only.
    bool readCsv()
    {
        QFile file(controller()->getPatientsDir() + QStringLiteral("/patientDB.csv"));
        if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
            return false;
        const QStringList lines =
            QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        if (lines.isEmpty())
            return false;
        const QStringList header = lines.first().split(QLatin1Char(','));
        const auto column = [&header](const char* name) {
            return header.indexOf(QString::fromLatin1(name));
        };
        const int eye = column("eye");
        const int measurement = column("measurement_number");
        const int patientId = column("patient_id");
        // The card's result: the right eye's measurement of that number in the set.
        const int number = m_result.value(QStringLiteral("resultNumber"), -1).toInt();
        for (const QString& line : lines.mid(1)) {
            const QStringList fields = line.split(QLatin1Char(','));
            if (fields.size() != header.size() || fields.at(eye) != QLatin1String("OD") ||
                fields.at(patientId).toInt() != m_result.value(QStringLiteral("patientId")).toInt() ||
                (number >= 0 && fields.at(measurement).toInt() != number))
                continue;
            const auto field = [&](const char* name) {
                return fields.value(column(name)).toDouble();
            };
            m_csv = Values{{QStringLiteral("sphere"), twoDecimals(field("sphere"))},
                           {QStringLiteral("cylinder"), twoDecimals(field("cylinder"))},
                           {QStringLiteral("axis"), QString::number(field("axis"))},
                           {QStringLiteral("se"), twoDecimals(field("se"))},
                           {QStringLiteral("k1"), twoDecimals(field("k1_diopter"))},
                           {QStringLiteral("k2"), twoDecimals(field("k2_diopter"))}};
            // The higher orders of the chart: OSA coefficients 6 to 14, zk6 to zk14 in the file.
            double sum = 0;
            for (int j = 6; j <= 14; ++j)
                sum += std::pow(fields.value(header.indexOf(QStringLiteral("zk%1").arg(j))).toDouble(), 2);
            m_csvRms = QString::number(std::sqrt(sum), 'f', 2);
            m_csvRows += 1;
        }
        if (m_csvRows != 1)
            m_out << "e2e_sameresult: " << m_csvRows << " rows of the CSV export are the card's result\n";
        return m_csvRows == 1;
    }

    // --- the patient page ---

    void planPatientCard()
    {
        act(QStringLiteral("open the Patient Log"),
            [this] { return set(QStringLiteral("sideNavBar"), "currentIndex", 0); });
        until(QStringLiteral("the records page shows"),
              [this] { return find(QStringLiteral("recordsPage")) != nullptr; });
        act(QStringLiteral("open the patient from the Patients tab"), [this] {
            QObject* page = find(QStringLiteral("recordsPage"));
            return page &&
                   QMetaObject::invokeMethod(page, "recordSelected", Q_ARG(QString, m_studyId), Q_ARG(int, 0),
                                             Q_ARG(int, 0), Q_ARG(QString, QString()), Q_ARG(int, 0),
                                             Q_ARG(QString, QStringLiteral("Patients")));
        });
        until(QStringLiteral("the patient page's newest right-eye card shows its values"), [this] {
            return read(QStringLiteral("patientPage"), "__studyID").toString() == m_studyId &&
                   readCard(QStringLiteral("patientPage"), m_patient);
        });
    }

    // --- the comparison ---

    bool compare()
    {
        const QList<QPair<QString, const Values*>> sources{{QStringLiteral("patient page"), &m_patient},
                                                           {QStringLiteral("PDF"), &m_pdf},
                                                           {QStringLiteral("CSV"), &m_csv}};
        bool same = true;
        for (const QString& quantity : kQuantities) {
            QString line = QStringLiteral("%1: connected page %2").arg(quantity, m_connected.value(quantity));
            for (const auto& [name, values] : sources) {
                line += QStringLiteral(", %1 %2").arg(name, values->value(quantity));
                same = same && values->value(quantity) == m_connected.value(quantity);
            }
            m_out << "e2e_sameresult: " << line << "\n";
        }
        m_out << "e2e_sameresult: HOA RMS: PDF " << m_pdfRms << " µm, CSV coefficients " << m_csvRms
              << " µm\n";
        return same && m_pdfRms == m_csvRms && m_pdfRms.toDouble() > 0;
    }

    QTemporaryDir m_folder;
    QVariantMap m_result; // the connected page's entry of the card's result
    QString m_studyId;
    Values m_connected;
    Values m_patient;
    Values m_pdf;
    Values m_csv;
    QString m_pdfRms;
    QString m_csvRms;
    int m_csvDone = 0;
    int m_csvRows = 0;
    mutable QString m_lastNote;
    mutable QTextStream m_out{stdout};
};

void scheduleRun()
{
    UiScript::startSoon(new SameResultRun);
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(scheduleRun)

int main(int argc, char* argv[])
{
    return UiScript::runProgram(QStringLiteral("e2e_sameresult"), argc, argv);
}
