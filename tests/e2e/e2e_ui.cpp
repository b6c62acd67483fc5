// Whole-program run of the device discovery page: the real program from qrc:/main,
// headless, in a temporary data folder, against the device at BRENVIK_SIMULATOR. It
// sets up and enters a PIN, finds the device under "Other available devices", taps
// it, answers its security code and reaches the connected page; after a disconnect
// the device is listed first under the previously connected devices, and a wrong
// code leads back to an idle, enabled discovery page. It drives the screens by
// object names, clicks and keys, prints one line per step and exits 0 when every
// step passed; non-zero at the first step that does not come true in time.
//
// With --case records it instead connects the device, whose result sets stream into
// the Results tab of the Patient Log while they are synchronised; afterwards the list
// is the database's, and a selection outlives a database update.
//
// With --case connected it connects the keratometry model with screening on: the
// cards show the device's values, a patient created for the result set is linked to
// it, a PDF report asked for through the page is written, and a confirmed disconnect
// leads back to the discovery page.
//
// With --case patient it connects the device and, once its result sets are stored,
// opens one that no patient owns from the Results tab of the Patient Log, links it to
// a patient made with "Create patient", opens that patient from the Patients tab,
// adds a second set through the add-result pop-up, and finds both sets stored under
// the patient's study id; then it types the patient's name, birthday and gender on the
// card and finds them stored; it types a new study id into the card, presses Escape
// and goes back to the records, and finds the patient still under its own id; then it
// opens the patient again, types another study id and clicks the name, and finds the
// patient stored under the typed id. --case patient-restarted, run afterwards in the
// same data folder (BRENVIK_E2E_DATA), logs in again and reads them back on the
// Patients tab, on the card and in the database, under the id typed last, where no
// patient has the id that was dropped.
//
//   e2e_ui [--security-code CODE] [--timeout SECONDS]
//          [--case records|connected|patient|patient-restarted]
#include "maincontroller.h"
#include "projectenums.h"
#include "uiscript.h"
#include "windowobjects.h"

#include <QAbstractItemModel>
#include <QCoreApplication>
#include <QFileInfo>
#include <QGuiApplication>
#include <QIcon>
#include <QJSEngine>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTest>
#include <QTextStream>
#include <QTimer>

#include <cmath>

namespace {

// The PIN is kept as a number and turned into text with QString::number, so 2580 is entered as
// "2580"; a value with a leading zero would lose that digit. A restarted run logs in to the same
// data folder with it, so both runs have to use one value.
constexpr int kPin = 2580;
// The restarted run finds its patient on the Patients tab by this name, so the run that types it
// and the run that reads it back must agree on it.
const QString kPatientName = QStringLiteral("Eva Berg");
// The study id typed and dropped with Escape.
const QString kDroppedStudyId = QStringLiteral("PTX9");
// The study id typed and left with a click on another field.
const QString kLeftStudyId = QStringLiteral("PTK5");
// The stored form of the birthday that is typed as "5", "3" and "1990": day first, day and month
// padded to two digits. Change it together with the keys typed in planCardIdentity and the three
// parts compared in planPatientReadBack.
constexpr char kBirthday[] = "05/03/1990";
// The expected text of the option that planCardIdentity picks by index 1 in the gender chooser;
// the two have to change together.
constexpr char kGender[] = "Female";

// A refraction value as a result card shows it at 1/4 D: halves away from zero, two
// decimals, "+" before a positive value, then " D".
QString quarterDioptres(double value)
{
    // Works in quarters: 0.375 becomes 1.5, floor(2.0) gives 2, and 2 / 4 prints as "+0.50 D". For
    // -1.13 it is -4.52, ceil(-5.02) gives -5, and the text is "-1.25 D".
    const double scaled = value * 4;
    const double rounded = (scaled >= 0 ? std::floor(scaled + 0.5) : std::ceil(scaled - 0.5)) / 4;
    // A small negative value such as -0.1 rounds to negative zero. Comparing with 0 and putting in
    // a plain 0.0 keeps a stray minus sign out, so the text is "0.00 D" with no sign at all.
    const QString text = QString::number(rounded == 0 ? 0.0 : rounded, 'f', 2);
    return (rounded > 0 ? QStringLiteral("+") : QString()) + text + QStringLiteral(" D");
}

// One class holds the steps of all cases. The plan functions lay the steps down in order, and what
// one step learns and a later one needs, such as a study id or a report number, goes through the
// members. Lambdas that use a plan function's local strings copy them, so they do not depend on
// that function still running.
class DiscoveryRun : public UiScript
{
public:
    DiscoveryRun()
        : UiScript(QStringLiteral("e2e_ui"))
    {}

private:
    // Chooses the steps from --case. The restarted run goes through planPinLogin instead of
    // planLogin, because its data folder already has a PIN, and it never connects the device. A
    // case name that matches none of the branches, like an absent one, runs the discovery steps.
    void plan() override
    {
        // The option wins; the environment variable is its default value. The code must be read
        // before the plan functions below, since planConnect receives it as an argument while the
        // steps are being laid down.
        m_code = option(QStringLiteral("security-code"), qEnvironmentVariable("BRENVIK_SECURITY_CODE"));
        const QString runCase = option(QStringLiteral("case"), QString());
        if (runCase == QLatin1String("patient-restarted")) {
            planPinLogin(QString::number(kPin));
            planPatientReadBack();
            return;
        }
        planLogin(QString::number(kPin));
        if (runCase == QLatin1String("records"))
            planRecords();
        else if (runCase == QLatin1String("connected"))
            planConnectedPage();
        else if (runCase == QLatin1String("patient"))
            planPatientPage();
        else
            planDiscovery();
    }

    // True when the discovery page is the current one, no connection attempt is under way, the
    // code prompt and the loading indicator are hidden, and both device lists accept input. It is
    // the resting state expected after a disconnect as well as after a refused code.
    bool idleAndEnabled() const
    {
        const QString page = QStringLiteral("deviceNotConnectedPage");
        return sectionPage() == QLatin1String("DeviceNotConnectedPage") &&
               !read(page, "__connecting").toBool() &&
               !read(QStringLiteral("btSecurityMsg"), "visible").toBool() &&
               !read(QStringLiteral("loadingInd"), "visible").toBool() &&
               read(QStringLiteral("pairedDevicesList"), "enabled").toBool() &&
               read(QStringLiteral("nearbyDevicesList"), "enabled").toBool();
    }

    void planDiscovery()
    {
        // A non-null icon is not enough: the 256 x 256 size has to be among those the icon offers.
        act(QStringLiteral("the window carries the program's icon"), [] {
            const QIcon icon = QGuiApplication::windowIcon();
            return !icon.isNull() && icon.availableSizes().contains(QSize(256, 256));
        });
        const QString nearby = QStringLiteral("nearbyDevicesList");
        const QString paired = QStringLiteral("pairedDevicesList");
        const QString device = QStringLiteral("Brenvik Solo SIM");
        until(QStringLiteral("the device is listed under \"Other available devices\""), [=, this] {
            return read(nearby, "headerTitle").toString() == QLatin1String("Other available devices") &&
                   listedNames(nearby).contains(device) && shown(nearby);
        });
        // The row is looked up again at the moment of the tap, because the list may have changed
        // order since the previous step saw the device in it.
        act(QStringLiteral("tap the device"),
            [=, this] { return tapRow(nearby, int(listedNames(nearby).indexOf(device))); });
        // The prompt and the page's connecting flag are required together: while the code is being
        // asked for, the page has to count as connecting, which is the opposite of what
        // idleAndEnabled expects later.
        until(QStringLiteral("the device asks for its code"), [this] {
            return promptOpen(1) && read(QStringLiteral("deviceNotConnectedPage"), "__connecting").toBool();
        });
        act(QStringLiteral("type the code"), [this] { return typeCode(m_code); });
        act(QStringLiteral("submit the code"),
            [this] { return click(QStringLiteral("btSecurityMsg/okBtn")); });
        until(QStringLiteral("the connected page shows"),
              [this] { return sectionPage() == QLatin1String("DeviceConnectedPage"); });

        // The disconnect is called on the controller by name, without the confirmation pop-up; the
        // connected case takes the way through the pop-up instead.
        act(QStringLiteral("disconnect"), [this] {
            QObject* controller = facade();
            return controller && QMetaObject::invokeMethod(controller, "disconnectFromDevice");
        });
        // Waits for the whole change at once: the device heads the paired list, has left the
        // nearby list, and the page is at rest. The next step taps row 0 of the paired list and
        // relies on the device being there.
        until(QStringLiteral("the device is listed first under \"Previously connected devices\""), [=, this] {
            const QStringList names = listedNames(paired);
            return sectionPage() == QLatin1String("DeviceNotConnectedPage") && !names.isEmpty() &&
                   names.first() == device && !listedNames(nearby).contains(device) && idleAndEnabled();
        });

        act(QStringLiteral("tap the previously connected device"), [=, this] { return tapRow(paired, 0); });
        until(QStringLiteral("the device asks for its code again"), [this] { return promptOpen(1); });
        // Picks a code that is certain to differ from the right one: with "5678" the wrong code is
        // "1234", and with "1234" it is "4321".
        const QString wrong =
            m_code == QLatin1String("1234") ? QStringLiteral("4321") : QStringLiteral("1234");
        act(QStringLiteral("type a wrong code"), [this, wrong] { return typeCode(wrong); });
        act(QStringLiteral("submit the wrong code"),
            [this] { return click(QStringLiteral("btSecurityMsg/okBtn")); });
        // The prompt is expected in state 2 here, where the request for a code was state 1. The
        // sub-header text is checked as well, so that the user is told why the prompt is still
        // there.
        until(QStringLiteral("\"WRONG CODE\" shows"), [this] {
            return promptOpen(2) && read(QStringLiteral("btSecurityMsg"), "__subheaderText").toString() ==
                                        QLatin1String("WRONG CODE");
        });
        act(QStringLiteral("press OK"), [this] { return click(QStringLiteral("btSecurityMsg/okBtn")); });
        // Besides the page being at rest, the controller must not report a connection, so a
        // refused code that still left the device connected would not pass.
        until(QStringLiteral("the discovery page is idle and enabled"), [this] {
            QObject* controller = facade();
            return idleAndEnabled() && controller &&
                   controller->property("bluetoothStatus").toInt() != ProjectEnums::CONNECTED;
        });
    }

    // --- the records page of the Patient Log during and after a synchronisation ---
    // The device's result sets stream into the Results tab while they are synchronised;
    // each batch is checked as it arrives, after the page has taken it.

    QObject* recordsPage() const { return find(QStringLiteral("recordsPage")); }

    // Null when the records page is not there or its property holds no item model. The callers
    // test for that, so these checks can be polled while the page is still being built.
    QAbstractItemModel* recordRows() const
    {
        QObject* page = recordsPage();
        return page ? qobject_cast<QAbstractItemModel*>(page->property("__myDeviceRecords").value<QObject*>())
                    : nullptr;
    }

    // Reads a cell by role name, looking the role number up in the model's role table on each
    // call. A name the model does not know becomes role -1. The model must not be null.
    static QVariant rowValue(const QAbstractItemModel* model, int row, const QByteArray& role)
    {
        return model->data(model->index(row, 0), model->roleNames().key(role, -1));
    }

    // Joins the three fields that together identify a result set, for example "7|SIM000001|2".
    // Model rows, database rows and streamed records all go through it, so they can be compared as
    // plain strings, order included.
    static QString rowKey(const QVariantMap& row)
    {
        return row.value(QStringLiteral("patientId")).toString() + QLatin1Char('|') +
               row.value(QStringLiteral("serialNumber")).toString() + QLatin1Char('|') +
               row.value(QStringLiteral("resetIndex")).toString();
    }

    // The keys in display order. Without a model the loop condition ends at once and the list is
    // empty.
    QStringList listedKeys() const
    {
        QStringList keys;
        const QAbstractItemModel* model = recordRows();
        for (int row = 0; model && row < model->rowCount(); ++row) {
            keys << rowKey({{QStringLiteral("patientId"), rowValue(model, row, "patientId")},
                            {QStringLiteral("serialNumber"), rowValue(model, row, "serialNumber")},
                            {QStringLiteral("resetIndex"), rowValue(model, row, "resetIndex")}});
        }
        return keys;
    }

    // The result sets the database holds, in the order the Results tab lists them.
    QStringList storedKeys() const
    {
        // The call is made by name, so the number and types of the arguments must match the
        // controller's method; otherwise invokeMethod returns false. That case and a missing
        // controller give an empty list, which listMatchesTheDatabase does not accept as a match.
        QObject* controller = facade();
        QVariantList rows;
        if (!controller ||
            !QMetaObject::invokeMethod(controller, "getFilteredRecords", Q_RETURN_ARG(QVariantList, rows),
                                       Q_ARG(bool, false), Q_ARG(QString, QString()),
                                       Q_ARG(QString, QString()), Q_ARG(int, 0), Q_ARG(QString, QString()),
                                       Q_ARG(QString, QString()), Q_ARG(QString, QString())))
            return {};
        QStringList keys;
        for (const QVariant& row : std::as_const(rows))
            keys << rowKey(row.toMap());
        return keys;
    }

    // A streamed batch shows at the top of the Results tab, newest first, while the
    // database is synchronising and no row is selected.
    void checkStreamedBatch(const QVariantList& records)
    {
        // Outside the state described above, the batch is passed over: it counts neither as shown
        // nor as misplaced. The Patients tab lists something else, and with a row selected the
        // streamed rows are not expected on top.
        QObject* page = recordsPage();
        const QAbstractItemModel* model = recordRows();
        QObject* controller = facade();
        if (!page || !model || !controller || records.isEmpty() ||
            controller->property("databaseStatus").toInt() != ProjectEnums::SYNCING ||
            page->property("__patientsTab").toBool() || page->property("__anyChecked").toBool())
            return;
        // The last record of a batch is taken as the newest, so a batch of A, B, C should put C in
        // row 0.
        const QString newest = rowKey(records.last().toMap());
        // The row count is tested first because constFirst must not be called on an empty list; &&
        // stops before it gets there.
        const bool onTop = model->rowCount() > 0 && rowValue(model, 0, "streamed").toBool() &&
                           listedKeys().constFirst() == newest;
        // One misplaced batch is remembered for the rest of the run, and later good batches do not
        // clear it. The result is judged after the synchronisation, in planRecords.
        if (!onTop) {
            m_streamedMisplaced = true;
            return;
        }
        ++m_streamedBatches;
        // A list view may move its origin when rows are inserted above, so the scroll offset is
        // contentY minus originY. With contentY at -118 and originY at -120 the offset is 2, which
        // still counts as being at the top.
        auto* list = qobject_cast<QQuickItem*>(find(QStringLiteral("recordsList")));
        if (list && list->property("contentY").toReal() - list->property("originY").toReal() <= 2)
            m_streamedAtTopOfView = true;
    }

    // Holds when the device is still connected, the synchronisation is over, and the list has the
    // same keys in the same order as the database. It gives false, not an error, while any of the
    // objects is missing, so it can be polled.
    bool listMatchesTheDatabase() const
    {
        QObject* controller = facade();
        const QAbstractItemModel* model = recordRows();
        QObject* page = recordsPage();
        if (!controller || !model || !page ||
            controller->property("databaseStatus").toInt() != ProjectEnums::SYNCED ||
            controller->property("bluetoothStatus").toInt() != ProjectEnums::CONNECTED)
            return false;
        // An empty database is no match, even against an empty list: the device's sets must have
        // arrived. The string lists are compared element by element, so a different order fails as
        // well.
        const QStringList stored = storedKeys();
        if (stored.isEmpty() || listedKeys() != stored)
            return false;
        const QString accent = page->property("__accentColor").toString();
        // After the synchronisation no row may still be marked as streamed, each must carry the
        // simulator's serial number, and each must be drawn in the page's accent colour.
        for (int row = 0; row < model->rowCount(); ++row) {
            if (rowValue(model, row, "streamed").toBool() ||
                rowValue(model, row, "serialNumber").toString() != QLatin1String("SIM000001") ||
                rowValue(model, row, "textColor").toString() != accent)
                return false;
        }
        return true;
    }

    // The view creates its row items as needed, so the result can be null for a position without
    // an item as well as for a missing view. Callers must check it.
    QQuickItem* listedRow(int position) const
    {
        auto* view = qobject_cast<QQuickItem*>(find(QStringLiteral("recordsList")));
        QQuickItem* row = nullptr;
        if (!view || !QMetaObject::invokeMethod(view, "itemAtIndex", Q_RETURN_ARG(QQuickItem*, row),
                                                Q_ARG(int, position)))
            return nullptr;
        return row;
    }

    // Reads the selection from the model and not from the row's item, so the answer does not
    // depend on whether the row is currently drawn. A position past the end counts as not
    // selected.
    bool rowChecked(int position) const
    {
        const QAbstractItemModel* model = recordRows();
        return model && position < model->rowCount() && rowValue(model, position, "checked").toBool();
    }

    void planRecords()
    {
        // The connection is made before planConnect, because batches that arrive earlier than the
        // handler would be missed and the later count could stay at zero. The step returns the
        // connection converted to bool, so a failed connect fails the step.
        act(QStringLiteral("watch the rows streamed to the records page"), [this] {
            auto* controller = qobject_cast<MainController*>(facade());
            return controller &&
                   connect(controller, &MainController::patientLogRecordsArrived, this,
                           [this](const QVariantList& records) { checkStreamedBatch(records); });
        });
        planConnect(m_code);
        // The Patient Log is opened straight after connecting, without waiting for the
        // synchronisation to end, as checkStreamedBatch needs the page in place while the batches
        // still arrive.
        act(QStringLiteral("open the Patient Log"),
            [this] { return set(QStringLiteral("sideNavBar"), "currentIndex", 0); });
        // The match must hold for ten polls in a row. Nine matches followed by one mismatch set
        // the counter back to 0, so a list that agrees with the database for a moment while rows
        // still move does not pass.
        until(QStringLiteral("the records page lists the database after the synchronisation"), [this] {
            if (!listMatchesTheDatabase())
                m_settledPolls = 0;
            return listMatchesTheDatabase() && ++m_settledPolls >= 10;
        });
        // Needs at least one batch found on top, at least one moment with the view scrolled to the
        // top, and no misplaced batch. Without the count, a run in which no batch was ever checked
        // would pass.
        act(QStringLiteral("confirm the streamed rows showed at the top of the Results tab"),
            [this] { return m_streamedBatches > 0 && m_streamedAtTopOfView && !m_streamedMisplaced; });
        // Clicks the check area inside the row, not the row itself, since a click on the row opens
        // the record. This comes after the streaming checks, because batches are not checked while
        // a row is selected.
        act(QStringLiteral("select the first row"), [this] {
            QQuickItem* row = listedRow(0);
            auto* area =
                row ? qobject_cast<QQuickItem*>(WindowObjects::findIn(row, QStringLiteral("checkArea")))
                    : nullptr;
            if (!area)
                return false;
            // Both functions work in window coordinates, so the centre of the area is mapped from
            // the item to the scene before the pointer is moved there, ahead of the click.
            const QPointF centre = area->mapToScene(QPointF(area->width() / 2, area->height() / 2));
            QTest::mouseMove(window(), centre.toPoint());
            return click(area);
        });
        until(QStringLiteral("the first row is selected"), [this] { return rowChecked(0); });
        act(QStringLiteral("the database reports an update"), [this] {
            QObject* controller = facade();
            return controller && QMetaObject::invokeMethod(controller, "databaseUpdated");
        });
        // Row 0 must still be selected, the page must count exactly one selection, and the list
        // must equal the database again. The count catches a selection that was copied to a second
        // row or lost from the page's own tally.
        until(QStringLiteral("the row stays selected"), [this] {
            QObject* page = recordsPage();
            return rowChecked(0) && page && page->property("__nChecked").toInt() == 1 &&
                   listedKeys() == storedKeys();
        });
    }

    // Consecutive polls in which the list matched the database; a mismatch sets it back to 0.
    int m_settledPolls = 0;
    // Batches found in the right place; batches passed over by the guard in checkStreamedBatch are
    // not counted.
    int m_streamedBatches = 0;
    // Turns true the first time a well-placed batch is seen with the view at its top, and stays
    // true.
    bool m_streamedAtTopOfView = false;
    // Turns true at the first batch whose newest record is not in row 0, and stays true.
    bool m_streamedMisplaced = false;
    // --- end of the records page ---

    // --- the connected-device page (the keratometry model, screening on) ---

    QJsonObject shadow() const
    {
        // Asks the controller afresh on each call, so two calls may see different states. With no
        // controller, or with text that is not a JSON object, the result is an empty object, and
        // fields read from it come out as 0, false or an empty string.
        QObject* controller = facade();
        QString text;
        if (controller)
            QMetaObject::invokeMethod(controller, "getDeviceShadow", Q_RETURN_ARG(QString, text));
        return QJsonDocument::fromJson(text.toUtf8()).object();
    }

    // The shadow's newest displayed right-eye result.
    QJsonObject newestRightResult() const
    {
        // Takes the highest goodResultNumber among the entries that are displayed and have more
        // than four fields: numbers 3, 7 and 5 give the entry with 7. On equal numbers the earlier
        // entry stays. With no fitting entry the object is empty, and its sphere would read as 0.
        QJsonObject newest;
        for (const QJsonValue& value : shadow().value("results").toObject().value("rightEye").toArray()) {
            const QJsonObject result = value.toObject();
            if (result.value("display").toBool() && result.size() > 4 &&
                (newest.isEmpty() ||
                 result.value("goodResultNumber").toInt() > newest.value("goodResultNumber").toInt()))
                newest = result;
        }
        return newest;
    }

    // Takes the shadow's key for the eye, "rightEye" or "leftEye". A missing key reads as an empty
    // array, so the count is 0.
    int displayed(const char* eye) const
    {
        int count = 0;
        for (const QJsonValue& value : shadow().value("results").toObject().value(eye).toArray())
            count += value.toObject().value("display").toBool() ? 1 : 0;
        return count;
    }

    // Looks up the study id of the set now on the device. The shadow is read once, so the three
    // identifying values come from the same state; the patient number lies inside "results", the
    // other two at the top level. An empty answer is taken as not linked.
    QString linkedStudyId() const
    {
        const QJsonObject device = shadow();
        QString id;
        if (QObject* controller = facade()) {
            QMetaObject::invokeMethod(
                controller, "getStudyIdForPatient", Q_RETURN_ARG(QString, id),
                Q_ARG(QString, device.value("serialNumber").toString()),
                Q_ARG(int, device.value("results").toObject().value("patientID").toInt()),
                Q_ARG(int, device.value("resetIndex").toInt()));
        }
        return id;
    }

    void planConnectedPage()
    {
        const QString page = QStringLiteral("deviceConnectedPage");
        planConnect(m_code);
        until(QStringLiteral("the connected page shows the keratometry model with screening on"), [=, this] {
            return read(page, "__deviceModel").toInt() == ProjectEnums::BVSOLO_MAX_KERATOMETRY &&
                   read(page, "__screeningEnabled").toBool();
        });
        // Both counts are taken in the same poll and must not both be 0; otherwise an empty
        // timeline would match an empty shadow before any result had come in.
        until(QStringLiteral("the timeline shows one card per displayed result of each eye"), [=, this] {
            const int right = displayed("rightEye");
            const int left = displayed("leftEye");
            return right + left > 0 &&
                   read(QStringLiteral("testResults/dateGroup/viewOD"), "count").toInt() == right &&
                   read(QStringLiteral("testResults/dateGroup/viewOS"), "count").toInt() == left;
        });
        // The expected text is worked out from the shadow's own number, so the step does not
        // depend on fixed simulator values. On a mismatch both texts are printed, as the step's
        // name alone would not tell what differed.
        act(QStringLiteral("the newest right-eye card shows the shadow's sphere at 1/4 D"), [=, this] {
            const QString expected = quarterDioptres(newestRightResult().value("s").toDouble());
            const QString shown =
                read(QStringLiteral("testResults/dateGroup/viewOD/sResult"), "value").toString();
            if (shown != expected)
                QTextStream(stdout) << "e2e_ui: card shows " << shown << ", expected " << expected << "\n";
            return shown == expected;
        });
        // Besides waiting for the synchronisation, this makes sure the set has no patient yet.
        // Otherwise a link that was already there could be mistaken for the work of the next step.
        until(QStringLiteral("the synchronisation has stored the set, not linked"), [this] {
            QObject* controller = facade();
            return controller && controller->property("databaseStatus").toInt() == ProjectEnums::SYNCED &&
                   linkedStudyId().isEmpty();
        });
        act(QStringLiteral("create a patient for the result set"), [this] { return createPatient(); });
        // The page's two study id properties and the database must agree on one id. An empty text
        // or "-" stands for no patient, so neither is accepted.
        until(QStringLiteral("the set is linked to the new patient"), [=, this] {
            const QString id = read(page, "studyID").toString();
            return !id.isEmpty() && id != QLatin1String("-") && linkedStudyId() == id &&
                   read(page, "__studyID").toString() == id;
        });
        // The link is checked once more together with a synchronised database, and the right-eye
        // cards are counted again: linking must neither be undone by the synchronisation nor take
        // results off the page.
        until(QStringLiteral("after the synchronisation the set's results stay with the patient"), [=, this] {
            QObject* controller = facade();
            const QString id = read(page, "studyID").toString();
            return controller && controller->property("databaseStatus").toInt() == ProjectEnums::SYNCED &&
                   !id.isEmpty() && linkedStudyId() == id &&
                   read(QStringLiteral("testResults/dateGroup/viewOD"), "count").toInt() ==
                       displayed("rightEye");
        });
        act(QStringLiteral("ask for a PDF report of the newest right-eye result"), [=, this] {
            auto* controller = qobject_cast<MainController*>(facade());
            QObject* connected = find(page);
            if (!controller || !connected || !m_reportFolder.isValid())
                return false;
            // The handler is in place before the request is made. It ignores reports with another
            // number, and as m_reportRequest is set when the call below has returned, the outcome
            // has to arrive after that.
            connect(controller, &MainController::pdfReportFinished, this,
                    [this](bool ok, const QString&, int requestId) {
                        if (requestId == m_reportRequest)
                            m_reportOutcome = ok ? 1 : 0;
                    });
            // Patient information, refraction and keratometry.
            QVariantList sections;
            // Seven sections are passed, of which rows 0, 1 and 2 are checked and rows 3 to 6 are
            // not. The order decides what each entry means.
            for (int row = 0; row < 7; ++row)
                sections << QVariantMap{{QStringLiteral("checked"), row < 3}};
            // More arguments than a meta-call takes: the page's function is called as script.
            QJSEngine* engine = qmlEngine(connected);
            if (!engine)
                return false;
            // The page is wrapped as a script value and passed as the instance, so that the
            // function runs with the page as its "this". The same goes for "get" on the model,
            // whose row 0 supplies the newest result.
            const QJSValue self = engine->toScriptValue(connected);
            const QJSValue rows = self.property(QStringLiteral("__rightResultsFiltered"));
            const QJSValue newest = rows.property(QStringLiteral("get")).callWithInstance(rows, {0});
            const QJSValue requestId =
                self.property(QStringLiteral("requestPdfReport"))
                    .callWithInstance(self,
                                      {newest, engine->newObject(), false, engine->toScriptValue(sections),
                                       m_reportFolder.filePath(QStringLiteral("report.pdf")),
                                       engine->newArray(), QString(), true, false, false, false, false});
            // A script error or a result that is not a number converts to 0, so a valid request
            // number has to be above 0. It is stored in the member because the handler compares
            // against it.
            m_reportRequest = requestId.toInt();
            return !requestId.isError() && m_reportRequest > 0;
        });
        // A reported success is not enough: the file must exist with some content. The QFileInfo
        // is built anew in each poll, so it does not hold on to an earlier size; for a missing
        // file the size is 0.
        until(QStringLiteral("the report is written"), [this] {
            return m_reportOutcome == 1 &&
                   QFileInfo(m_reportFolder.filePath(QStringLiteral("report.pdf"))).size() > 0;
        });
        act(QStringLiteral("ask to disconnect"),
            [=, this] { return invoke(page, "showConfirmDisconnectionMessage"); });
        // The pop-up must be open before its button is clicked, as the request only asks for
        // confirmation and does not disconnect by itself.
        until(QStringLiteral("the disconnect confirmation shows"),
              [this] { return read(QStringLiteral("deviceConnectedPage/msg"), "opened").toBool(); });
        act(QStringLiteral("confirm"),
            [this] { return click(QStringLiteral("deviceConnectedPage/msg/okBtn")); });
        until(QStringLiteral("the discovery page shows again"),
              [this] { return sectionPage() == QLatin1String("DeviceNotConnectedPage"); });
    }
    // A fresh folder made along with the object and removed with it by default, so the report
    // leaves nothing behind. Creation can fail, which is why isValid is tested before use.
    QTemporaryDir m_reportFolder;
    // Number of the requested report; 0 until a request has been made.
    int m_reportRequest = 0;
    // -1 until the report has finished, then 1 for success or 0 for failure.
    int m_reportOutcome = -1;
    // --- end of the connected-device page ---

    // --- the patient page ---

    QVariantList unassignedSets() const
    {
        // An empty text is passed as the filter. Without a controller the list is empty, so a
        // caller waiting for two sets keeps waiting.
        QVariantList sets;
        if (QObject* controller = facade())
            QMetaObject::invokeMethod(controller, "getUnassignedFilteredRecords",
                                      Q_RETURN_ARG(QVariantList, sets), Q_ARG(QString, QString()));
        return sets;
    }

    QVariantList setsOfPatient(const QString& studyId) const
    {
        // Returns the database's sets for a study id, independent of what the page shows; empty
        // when there is no controller.
        QVariantList sets;
        if (QObject* controller = facade())
            QMetaObject::invokeMethod(controller, "getInfoRowsByStudyId", Q_RETURN_ARG(QVariantList, sets),
                                      Q_ARG(QString, studyId));
        return sets;
    }

    QString studyIdOf(const QVariantMap& set) const
    {
        // Does for a stored set what linkedStudyId does for the one on the device. The key is
        // "patientId" in these rows but "patientID" in the shadow, so the two maps cannot stand in
        // for each other.
        QString id;
        if (QObject* controller = facade())
            QMetaObject::invokeMethod(controller, "getStudyIdForPatient", Q_RETURN_ARG(QString, id),
                                      Q_ARG(QString, set.value("serialNumber").toString()),
                                      Q_ARG(int, set.value("patientId").toInt()),
                                      Q_ARG(int, set.value("resetIndex").toInt()));
        return id;
    }

    static bool sameSet(const QVariantMap& a, const QVariantMap& b)
    {
        // Compares the three identifying fields and ignores the others, because the rows come from
        // different queries and are compared before and after linking.
        return a.value("patientId").toInt() == b.value("patientId").toInt() &&
               a.value("serialNumber").toString() == b.value("serialNumber").toString() &&
               a.value("resetIndex").toInt() == b.value("resetIndex").toInt();
    }

    // The records page opens a record as a click on its row does.
    bool openRecord(const QString& studyId, const QVariantMap& set, const QString& tab)
    {
        // Raises the page's recordSelected by name. For a set from the Results tab the study id is
        // empty and the set's fields count. For a patient an empty map is passed, so the numbers
        // become 0 and the serial number is empty, and the study id alone says what to open.
        QObject* page = recordsPage();
        return page &&
               QMetaObject::invokeMethod(page, "recordSelected", Q_ARG(QString, studyId),
                                         Q_ARG(int, set.value("patientId").toInt()), Q_ARG(int, 0),
                                         Q_ARG(QString, set.value("serialNumber").toString()),
                                         Q_ARG(int, set.value("resetIndex").toInt()), Q_ARG(QString, tab));
    }

    int groupsShown() const
    {
        // Counts the groups the page's own orderResults returns. 0 means no group as well as no
        // page, so callers that wait for 1 or 2 keep waiting.
        QObject* page = find(QStringLiteral("patientPage"));
        QVariant groups;
        if (page)
            QMetaObject::invokeMethod(page, "orderResults", Q_RETURN_ARG(QVariant, groups));
        // A script array can come back wrapped as a QJSValue, whose size is its "length" property;
        // toList is used for a result that has arrived as a plain list.
        if (groups.metaType() == QMetaType::fromType<QJSValue>())
            return groups.value<QJSValue>().property(QStringLiteral("length")).toInt();
        return int(groups.toList().size());
    }

    void planPatientPage()
    {
        const QString page = QStringLiteral("patientPage");
        planConnect(m_code);
        // Two free sets are needed: one becomes the new patient's first set, the other is added
        // through the pop-up.
        until(QStringLiteral("the synchronisation stored two sets that no patient owns"), [this] {
            QObject* controller = facade();
            return controller && controller->property("databaseStatus").toInt() == ProjectEnums::SYNCED &&
                   unassignedSets().size() >= 2;
        });
        act(QStringLiteral("open the Patient Log"),
            [this] { return set(QStringLiteral("sideNavBar"), "currentIndex", 0); });
        until(QStringLiteral("the records page shows"), [this] { return recordsPage() != nullptr; });
        // Both sets are remembered here, before anything is linked. Once the first has an owner it
        // drops out of the unassigned list, and the positions in that list no longer fit.
        act(QStringLiteral("open the first unlinked set from the Results tab"), [this] {
            const QVariantList sets = unassignedSets();
            if (sets.size() < 2)
                return false;
            m_firstSet = sets.at(0).toMap();
            m_secondSet = sets.at(1).toMap();
            return openRecord(QString(), m_firstSet, QStringLiteral("Results"));
        });
        // The "-" shows that the page has no patient, and exactly one group shows that it holds
        // just the opened set.
        until(QStringLiteral("the result record shows the set without a patient"), [=, this] {
            return read(page, "headerSelected").toString() == QLatin1String("Results") &&
                   read(page, "__studyID").toString() == QLatin1String("-") && groupsShown() == 1;
        });
        // The field is emptied first, so no typed id goes along and the program has to supply one.
        // The function is written in QML with untyped parameters, which a call by name has to pass
        // as QVariant.
        act(QStringLiteral("link it through \"Create patient\" with the field left empty"), [=, this] {
            QObject* patient = find(page);
            return set(QStringLiteral("patientPage/patientInfoLoader/idTextInput"), "text", QString()) &&
                   patient &&
                   QMetaObject::invokeMethod(patient, "updateStudyId",
                                             Q_ARG(QVariant, QStringLiteral("Create patient")),
                                             Q_ARG(QVariant, 0));
        });
        // The program chooses the id, so it is read from the page in each poll, and the value kept
        // is the one the database confirms for the first set. The steps that follow use it to find
        // the patient.
        until(QStringLiteral("the set is stored under the new patient"), [=, this] {
            m_studyId = read(page, "__studyID").toString();
            return !m_studyId.isEmpty() && m_studyId != QLatin1String("-") &&
                   studyIdOf(m_firstSet) == m_studyId;
        });
        act(QStringLiteral("back to the records"), [=, this] { return invoke(page, "backToRecords"); });
        // Waits until the old patient page is gone as well, because the steps after it look up the
        // page by the same name and could otherwise read the one being closed.
        until(QStringLiteral("the records page shows again"),
              [=, this] { return recordsPage() != nullptr && find(page) == nullptr; });
        act(QStringLiteral("open the patient from the Patients tab"),
            [this] { return openRecord(m_studyId, QVariantMap(), QStringLiteral("Patients")); });
        until(QStringLiteral("the patient record shows its one set"), [=, this] {
            return read(page, "headerSelected").toString() == QLatin1String("Patients") &&
                   read(page, "__studyID").toString() == m_studyId && groupsShown() == 1;
        });
        act(QStringLiteral("open the add-result pop-up"),
            [this] { return invoke(QStringLiteral("patientPage/testResults"), "addResultBtnClicked"); });
        // The rows come from the pop-up's own model, so its role numbers are looked up there. The
        // second set is recognised by serial number and patient number.
        until(QStringLiteral("the pop-up lists the second set"), [this] {
            QObject* popup = find(QStringLiteral("patientPage/addResultPopup"));
            auto* rows = popup ? popup->property("__myDeviceRecords").value<QAbstractItemModel*>() : nullptr;
            if (!popup || !popup->property("opened").toBool() || !rows)
                return false;
            const int role = rows->roleNames().key("serialNumber", -1);
            const int idRole = rows->roleNames().key("patientId", -1);
            for (int row = 0; row < rows->rowCount(); ++row) {
                const QModelIndex index = rows->index(row, 0);
                if (rows->data(index, role).toString() == m_secondSet.value("serialNumber").toString() &&
                    rows->data(index, idRole).toInt() == m_secondSet.value("patientId").toInt())
                    return true;
            }
            return false;
        });
        // Raises the signal with which the pop-up reports the chosen record, with the second set's
        // three identifying values.
        act(QStringLiteral("pick the second set"), [this] {
            QObject* popup = find(QStringLiteral("patientPage/addResultPopup"));
            return popup && QMetaObject::invokeMethod(
                                popup, "recordAssigned", Q_ARG(int, m_secondSet.value("patientId").toInt()),
                                Q_ARG(QString, m_secondSet.value("serialNumber").toString()),
                                Q_ARG(int, m_secondSet.value("resetIndex").toInt()));
        });
        // Exactly two stored sets, with both flags true, means each set is there once, in whatever
        // order the database returns them. The page must show two groups as well, so storing
        // without updating the view does not pass.
        until(QStringLiteral("the database holds both sets under the study id, and the page shows them"),
              [=, this] {
                  const QVariantList sets = setsOfPatient(m_studyId);
                  bool first = false;
                  bool second = false;
                  for (const QVariant& value : sets) {
                      first = first || sameSet(value.toMap(), m_firstSet);
                      second = second || sameSet(value.toMap(), m_secondSet);
                  }
                  return sets.size() == 2 && first && second && studyIdOf(m_secondSet) == m_studyId &&
                         groupsShown() == 2;
              });
        // The order matters. The name has to be stored first, since both later parts use it to
        // tell that the patient is the same. The dropped id comes next and ends on the records
        // page, from where the last part opens the patient again.
        planCardIdentity();
        planDroppedStudyId();
        planLeftStudyId();
    }

    bool studyIdStored(const QString& studyId) const
    {
        // False also when there is no controller. The places that require an id to be absent
        // therefore also require, in the same condition, something the database does hold.
        bool exists = false;
        if (QObject* controller = facade())
            QMetaObject::invokeMethod(controller, "studyIdExistsInPatients", Q_RETURN_ARG(bool, exists),
                                      Q_ARG(QString, studyId));
        return exists;
    }

    // The study id as a user changes his mind: a click on it, a new id over the old one,
    // Escape, and the toolbar's Back.
    void planDroppedStudyId()
    {
        const QString card = QStringLiteral("patientPage/patientInfoLoader");
        // Clicks in one poll and looks for the focus in a later one, so a click that had no effect
        // is repeated until the field takes the keys.
        until(QStringLiteral("a click on the study id opens its field"), [=, this] {
            if (read(card + QStringLiteral("/idTextInput"), "activeFocus").toBool())
                return true;
            click(card + QStringLiteral("/idClickArea"));
            return false;
        });
        // Ctrl+A selects the old id, so the typed keys replace it; without it the new text would
        // be added to the old. Escape must then throw the entry away.
        act(QStringLiteral("type a new study id over the old one and press Escape"), [this] {
            QTest::keyClick(window(), Qt::Key_A, Qt::ControlModifier);
            typeKeys(kDroppedStudyId);
            pressKey(Qt::Key_Escape);
            return true;
        });
        // The field must be closed again and show the old id; a closed field still showing the
        // dropped text would fail.
        until(QStringLiteral("the field is closed and shows the patient's id"), [=, this] {
            return !read(card + QStringLiteral("/idTextInput"), "enabled").toBool() &&
                   read(card + QStringLiteral("/idTextInput"), "text").toString() == m_studyId;
        });
        act(QStringLiteral("click Back"),
            [this] { return click(QStringLiteral("patientPage/topNavBar/backBtnContainer")); });
        // Leaving the page must not save the dropped text after all. The database is asked for
        // both ids, and the stored name shows that the old id still leads to the same patient.
        until(QStringLiteral("the records page shows, and the patient keeps its id"), [this] {
            return recordsPage() != nullptr && find(QStringLiteral("patientPage")) == nullptr &&
                   studyIdStored(m_studyId) && !studyIdStored(kDroppedStudyId) &&
                   patientColumn(m_studyId, QStringLiteral("patient_name")) == kPatientName;
        });
    }

    // The study id as a user types it and moves on: a click on it, a new id over the old
    // one, and a click on the name.
    void planLeftStudyId()
    {
        const QString page = QStringLiteral("patientPage");
        const QString card = QStringLiteral("patientPage/patientInfoLoader");
        act(QStringLiteral("open the patient again from the Patients tab"),
            [this] { return openRecord(m_studyId, QVariantMap(), QStringLiteral("Patients")); });
        // The page is opened afresh, so its study id is checked before the click; until the right
        // patient is loaded nothing is clicked.
        until(QStringLiteral("a click on the study id opens its field"), [=, this] {
            if (read(page, "__studyID").toString() != m_studyId)
                return false;
            if (read(card + QStringLiteral("/idTextInput"), "activeFocus").toBool())
                return true;
            click(card + QStringLiteral("/idClickArea"));
            return false;
        });
        // No Return is pressed: moving on to the name is what has to store the id. The old id is
        // kept for the next check, and m_studyId itself is not updated here.
        act(QStringLiteral("type a new study id over the old one and click the name"), [=, this] {
            m_previousStudyId = m_studyId;
            QTest::keyClick(window(), Qt::Key_A, Qt::ControlModifier);
            typeKeys(kLeftStudyId);
            return click(card + QStringLiteral("/nameClickArea"));
        });
        // The new id must exist and the old one must be gone, so the patient was renamed and not
        // copied. The name found under the new id shows that the details moved along.
        until(QStringLiteral("the patient is stored under the typed id"), [=, this] {
            return studyIdStored(kLeftStudyId) && !studyIdStored(m_previousStudyId) &&
                   patientColumn(kLeftStudyId, QStringLiteral("patient_name")) == kPatientName &&
                   read(page, "__studyID").toString() == kLeftStudyId;
        });
    }

    // --- the patient's identity typed on the card, kept over a restart ---

    QString patientColumn(const QString& studyId, const QString& column) const
    {
        // Reads a single column of the stored patient as text. A missing column or controller
        // gives an empty string, which matches none of the expected values.
        QVariantMap patient;
        if (QObject* controller = facade())
            QMetaObject::invokeMethod(controller, "getPatient", Q_RETURN_ARG(QVariantMap, patient),
                                      Q_ARG(QString, studyId));
        return patient.value(column).toString();
    }

    // Picks an option by its position, counted from 0, in the chooser's list. The path is built
    // from the chooser's name, since the list sits inside it.
    bool clickOption(const QString& chooser, int index)
    {
        QQuickItem* option = nullptr;
        auto* view = find(chooser + QStringLiteral("/optionsView"));
        return view &&
               QMetaObject::invokeMethod(view, "itemAtIndex", Q_RETURN_ARG(QQuickItem*, option),
                                         Q_ARG(int, index)) &&
               click(option);
    }

    // Name, birthday and gender as a user enters them: clicks on the card's rows, keys
    // in its fields and pop-ups.
    void planCardIdentity()
    {
        const QString card = QStringLiteral("patientPage/patientInfoLoader");
        const QString name = card + QStringLiteral("/nameClickArea");
        // A wide window shows the card's identity rows whatever its fold state.
        act(QStringLiteral("widen the window"), [this] {
            window()->resize(1400, 900);
            return true;
        });
        until(QStringLiteral("the name row shows"), [=, this] { return shown(name); });
        // A click that lands while the card is being rebuilt opens nothing: click until
        // the field is open, as a user would.
        until(QStringLiteral("a click on the name opens its field"), [=, this] {
            if (read(card + QStringLiteral("/nameTextInput"), "activeFocus").toBool())
                return true;
            click(name);
            return false;
        });
        // Return ends the entry; the step after it waits for the name in the database, not just on
        // the card.
        act(QStringLiteral("type the name"), [=, this] {
            typeKeys(kPatientName);
            pressKey(Qt::Key_Return);
            return true;
        });
        until(QStringLiteral("the name is stored"),
              [this] { return patientColumn(m_studyId, QStringLiteral("patient_name")) == kPatientName; });
        act(QStringLiteral("click the birthday"),
            [=, this] { return click(card + QStringLiteral("/dateClickArea")); });
        // The fields lie inside the pop-up, so it must be open before the next step clicks the
        // day.
        until(QStringLiteral("the birthday pop-up opens"),
              [=, this] { return read(card + QStringLiteral("/bdayFloatingMenu"), "opened").toBool(); });
        // The click puts the focus on the day, and each Tab moves on to the next field. Escape
        // closes the pop-up with the date kept, unlike in the study id field, where it drops what
        // was typed. The single digits 5 and 3 are expected to be stored as 05 and 03.
        act(QStringLiteral("type day, month and year, moving on with Tab, and close with Escape"), [=, this] {
            if (!click(card + QStringLiteral("/bdayFloatingMenu/dayText/dateInputTextContainer")))
                return false;
            typeKeys(QStringLiteral("5"));
            pressKey(Qt::Key_Tab);
            typeKeys(QStringLiteral("3"));
            pressKey(Qt::Key_Tab);
            typeKeys(QStringLiteral("1990"));
            pressKey(Qt::Key_Escape);
            return true;
        });
        until(QStringLiteral("the birthday is stored"), [this] {
            return patientColumn(m_studyId, QStringLiteral("patient_birthday")) == QLatin1String(kBirthday);
        });
        act(QStringLiteral("click the gender"),
            [=, this] { return click(card + QStringLiteral("/genderClickArea")); });
        until(QStringLiteral("the gender chooser opens"),
              [=, this] { return read(card + QStringLiteral("/genderFloatingMenu"), "opened").toBool(); });
        // Index 1 is the second entry of the chooser; the next step confirms by the stored text
        // that it was the right one.
        act(QStringLiteral("pick \"Female\""),
            [=, this] { return clickOption(card + QStringLiteral("/genderFloatingMenu"), 1); });
        until(QStringLiteral("the gender is stored"), [this] {
            return patientColumn(m_studyId, QStringLiteral("patient_gender")) == QLatin1String(kGender);
        });
    }

    // A second run in the data folder of the first: the Patients tab and the patient's
    // card show what was typed, and the database holds it.
    void planPatientReadBack()
    {
        act(QStringLiteral("open the Patient Log"),
            [this] { return set(QStringLiteral("sideNavBar"), "currentIndex", 0); });
        until(QStringLiteral("the records page shows"), [this] { return recordsPage() != nullptr; });
        // The argument true selects the Patients tab. It goes as a QVariant because the QML
        // function's parameter has no type.
        act(QStringLiteral("open the Patients tab"), [this] {
            QObject* page = recordsPage();
            return page && QMetaObject::invokeMethod(page, "switchTab", Q_ARG(QVariant, true));
        });
        // The patient is looked up by name and the study id is taken from the row found, not
        // assumed. This way the last step can test whether it really is the id typed last.
        until(QStringLiteral("the Patients tab lists the patient by name"), [this] {
            const QAbstractItemModel* rows = recordRows();
            for (int row = 0; rows && row < rows->rowCount(); ++row) {
                if (rowValue(rows, row, "patientName").toString() == kPatientName) {
                    m_studyId = rowValue(rows, row, "studyID").toString();
                    return true;
                }
            }
            return false;
        });
        act(QStringLiteral("open the patient"),
            [this] { return openRecord(m_studyId, QVariantMap(), QStringLiteral("Patients")); });
        const QString card = QStringLiteral("patientPage/patientInfoLoader");
        // The card shows the birthday in three parts, which together have to give kBirthday: "05",
        // "03" and "1990".
        until(QStringLiteral("the card shows the study id, name, birthday and gender"), [=, this] {
            return read(card + QStringLiteral("/idTextInput"), "text").toString() == kLeftStudyId &&
                   read(card + QStringLiteral("/nameTextInput"), "text").toString() == kPatientName &&
                   read(card + QStringLiteral("/dayContainer"), "value").toString() == QLatin1String("05") &&
                   read(card + QStringLiteral("/monthContainer"), "value").toString() ==
                       QLatin1String("03") &&
                   read(card + QStringLiteral("/yearContainer"), "value").toString() ==
                       QLatin1String("1990") &&
                   read(card + QStringLiteral("/genderText"), "text").toString() == QLatin1String(kGender);
        });
        // Reads the details from the database under the id found in the list, so the card alone
        // cannot make the step pass, and then checks that this id is the one typed last and that
        // the dropped id belongs to no patient.
        until(QStringLiteral("the database holds them, under the patient's own id"), [this] {
            return patientColumn(m_studyId, QStringLiteral("patient_name")) == kPatientName &&
                   patientColumn(m_studyId, QStringLiteral("patient_birthday")) == QLatin1String(kBirthday) &&
                   patientColumn(m_studyId, QStringLiteral("patient_gender")) == QLatin1String(kGender) &&
                   m_studyId == kLeftStudyId && !studyIdStored(kDroppedStudyId);
        });
    }
    // The set opened from the Results tab, as it was before it was linked.
    QVariantMap m_firstSet;
    // The set added through the pop-up, taken from the same query as the first.
    QVariantMap m_secondSet;
    // In the patient case, the id the program gave the new patient; in the restarted run, the id
    // read from the Patients tab.
    QString m_studyId;
    // The id the patient had before the last one was typed, used to check that it is gone.
    QString m_previousStudyId;
    // --- end of the patient page ---

    QString m_code;
};

// Runs while the application object is being constructed, before the event loop has started, so it
// only hands the run to startSoon and does not touch the screens itself.
void scheduleRun()
{
    UiScript::startSoon(new DiscoveryRun);
}

} // namespace

// Registers the function with Qt, which calls it when the application object is created. The run
// thereby gets into the real program without a call from main below.
Q_COREAPP_STARTUP_FUNCTION(scheduleRun)

int main(int argc, char* argv[])
{
    return UiScript::runProgram(QStringLiteral("e2e_ui"), argc, argv);
}
