// Whole-program run of the confirmations that delete or erase, against the device at
// BRENVIK_SIMULATOR (started with --security-code 4711 --results 12). Once the
// device's results are stored and a patient owns them, each confirmation is opened as
// a user opens it: the device settings page's erase and factory reset, the records
// page's "Erase all logs", the deletion of selected result sets and of selected
// patients, and the options menu's deletion of a patient and of a result set. Each
// takes the keyboard when it shows; Escape leaves it open, and Return presses its
// highlighted Cancel. Afterwards the patient database holds every row it held and the
// device every result, also after a round trip to the device that follows the keys.
//
//   e2e_confirmations [--security-code CODE] [--timeout SECONDS]
#include "projectenums.h"
#include "storedcounts.h"
#include "uiscript.h"
#include "windowobjects.h"

#include <QAbstractItemModel>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

namespace {

// Both names serve as a target for find() and as the first part of a slash-separated path, as in
// recordsPage/msg.
const QString kRecords = QStringLiteral("recordsPage");
const QString kPatientPage = QStringLiteral("patientPage");

// The plan functions only line up steps; the work sits in the lambdas they hand to act and until.
// Steps pass values on through m_studyId, m_digest and m_deviceResults, which planStoredAndOwned
// fills before a confirmation opens. A lambda must therefore read these members when it runs; a
// copy taken while planning would still be empty.
class ConfirmationsRun : public UiScript
{
public:
    ConfirmationsRun()
        : UiScript(QStringLiteral("e2e_confirmations"))
    {}

private:
    // A confirmation: where it shows, and whether it is showing.
    struct Confirmation
    {
        // Completes the step name "ask to ...", so it starts with a verb, as in "erase all logs".
        QString what;
        // Called anew for every check, so no pointer to an item is kept between steps. The item
        // returned is also the root of the focus test in planKeys.
        std::function<QQuickItem*()> shownItem; // the message while it shows, else null
    };

    // The order matters: the device part starts and ends on the connected page, the records part
    // leaves the records page open, and the patient page part opens its records from there.
    void plan() override
    {
        planLogin(QStringLiteral("1470"));
        planConnect(option(QStringLiteral("security-code"), qEnvironmentVariable("BRENVIK_SECURITY_CODE")));
        planStoredAndOwned();
        planDeviceConfirmations();
        planRecordsConfirmations();
        planPatientPageConfirmations();
        // One more comparison after the last options menu has closed; the check in planKeys runs
        // while that menu is still open.
        until(QStringLiteral("the database and the device still hold all they held"),
              [this] { return unchanged(); });
    }

    // --- what the program and the device hold ---

    QJsonObject shadow() const
    {
        // Stays empty when there is no facade or the call fails. The parsed object is then empty
        // too, and deviceResults() counts 0.
        QString text;
        if (QObject* controller = facade())
            QMetaObject::invokeMethod(controller, "getDeviceShadow", Q_RETURN_ARG(QString, text));
        return QJsonDocument::fromJson(text.toUtf8()).object();
    }

    int deviceResults() const
    {
        // Adds the lengths of the two eye lists, so 3 right and 2 left results give 5. A missing
        // key counts as an empty list.
        const QJsonObject results = shadow().value("results").toObject();
        return int(results.value("rightEye").toArray().size() + results.value("leftEye").toArray().size());
    }

    QString patientsDir() const
    {
        // The method is looked up by its name at run time: renaming it in the controller still
        // compiles here, but leaves this string empty.
        QString dir;
        if (QObject* controller = facade())
            QMetaObject::invokeMethod(controller, "getPatientsDir", Q_RETURN_ARG(QString, dir));
        return dir;
    }

    bool synced() const
    {
        // Without a facade the answer is "not synchronised", so a waiting step can ask before the
        // controller exists.
        QObject* controller = facade();
        return controller && controller->property("databaseStatus").toInt() == ProjectEnums::SYNCED;
    }

    bool unchanged() const
    {
        // Compares with the values noted at the end of planStoredAndOwned, so it means nothing
        // before that step has run.
        const QByteArray digest = StoredCounts::contentDigest(patientsDir());
        if (digest != m_digest || deviceResults() != m_deviceResults) {
            // Tells which side differs, the database or the device. The device count is read again
            // for the message and may differ from the one just compared.
            QTextStream(stdout) << "e2e_confirmations: the database "
                                << (digest == m_digest ? "kept" : "changed") << ", the device lists "
                                << deviceResults() << " of " << m_deviceResults << " results\n";
            return false;
        }
        return true;
    }

    void planStoredAndOwned()
    {
        // The status alone is not enough: a database with no results would leave nothing for the
        // confirmations to put at risk.
        until(QStringLiteral("the device's results are stored"),
              [this] { return synced() && StoredCounts::read(patientsDir()).results > 0; });
        act(QStringLiteral("create a patient for the result set"), [this] { return createPatient(); });
        // The study ID is stored at each check, and the value that passes is the one
        // planPatientPageConfirmations uses later to open the patient. Both an empty text and "-"
        // count as no owner yet.
        until(QStringLiteral("the set is owned by the new patient"), [this] {
            m_studyId = read(QStringLiteral("deviceConnectedPage"), "studyID").toString();
            return synced() && !m_studyId.isEmpty() && m_studyId != QLatin1String("-");
        });
        // The reference values are taken only now because creating the patient changes the
        // database itself. An empty digest or a count of 0 fails the step, since later comparisons
        // with them would prove nothing.
        act(QStringLiteral("widen the window and note what is stored"), [this] {
            window()->resize(1400, 900);
            m_digest = StoredCounts::contentDigest(patientsDir());
            m_deviceResults = deviceResults();
            return !m_digest.isEmpty() && m_deviceResults > 0;
        });
    }

    // --- the keys on a confirmation ---

    // Whether the keyboard focus is on `item` or inside it.
    bool holdsFocus(QQuickItem* item) const
    {
        // Climbs the visual parents from the focused item, so focus on a button deep inside the
        // message counts. With no focused item the loop does not run and the answer is false.
        for (QQuickItem* focused = window()->activeFocusItem(); focused; focused = focused->parentItem()) {
            if (focused == item)
                return true;
        }
        return false;
    }

    // Opened by `open`, the confirmation takes the keyboard; Escape leaves it, Return
    // closes it, and nothing stored changed.
    void planKeys(const Confirmation& confirmation, const std::function<bool()>& open)
    {
        // The steps run after this function has returned, so the lambdas below copy the
        // confirmation; a captured reference would dangle by then.
        act(QStringLiteral("ask to ") + confirmation.what, open);
        // Showing is not enough. Keys sent before the focus has moved into the message would go to
        // the page behind it.
        until(QStringLiteral("the confirmation shows with the keyboard focus"), [confirmation, this] {
            QQuickItem* message = confirmation.shownItem();
            return message && holdsFocus(message);
        });
        // Succeeds whatever Escape did; the next step judges the effect.
        act(QStringLiteral("press Escape"), [this] {
            pressKey(Qt::Key_Escape);
            return true;
        });
        // Looks before it presses: had Escape closed the message, Return would land on whatever
        // took the focus next.
        act(QStringLiteral("the confirmation is still open; press Return"), [confirmation, this] {
            if (!confirmation.shownItem())
                return false;
            pressKey(Qt::Key_Return);
            return true;
        });
        // Waits for the closing to end, because the same message object may be opened again for
        // the next confirmation.
        until(QStringLiteral("the confirmation closed"),
              [confirmation] { return !confirmation.shownItem(); });
        act(QStringLiteral("nothing was deleted or erased"), [this] { return unchanged(); });
    }

    Confirmation popup(const QString& what, const QString& path) const
    {
        // Shown until its closing has ended: while it fades out, its modal shade still takes
        // the presses meant for the page behind.
        return {what, [path, this]() -> QQuickItem* {
                    QObject* message = find(path);
                    // In Qt Quick Controls a popup is not an item itself, so its contentItem
                    // stands for it; holdsFocus needs an item to compare with.
                    return message && message->property("visible").toBool()
                               ? message->property("contentItem").value<QQuickItem*>()
                               : nullptr;
                }};
    }

    // For a confirmation that is a page inside the options menu. The marker names a boolean
    // property that tells this page from the menu's others, and it must match the page's property
    // letter for letter. Only the pointer is captured, so pass a string literal or other text that
    // outlives the steps.
    Confirmation menuPage(const QString& what, const QString& menu, const char* marker) const
    {
        return {what, [menu, marker, this]() -> QQuickItem* {
                    auto* page =
                        read(menu + QStringLiteral("/menuStackView"), "currentItem").value<QQuickItem*>();
                    // A page without the property yields an invalid value, which reads as false.
                    // Once the menu's stack shows another page, the confirmation therefore counts
                    // as closed.
                    return page && page->property(marker).toBool() ? page : nullptr;
                }};
    }

    // Opens the options menu of the toolbar `menu` and picks `entry`.
    void planMenuEntry(const Confirmation& confirmation, const QString& menu, const QString& entry)
    {
        // The menu button both opens and closes the menu. Return closes only the confirmation
        // page, so a second click on the button is needed after planKeys.
        act(QStringLiteral("open the options menu"),
            [menu, this] { return click(menu + QStringLiteral("/menuButton")); });
        until(QStringLiteral("the options show"), [menu, entry, this] { return shown(menu + "/" + entry); });
        planKeys(confirmation, [menu, entry, this] { return click(menu + "/" + entry); });
        act(QStringLiteral("close the options menu"),
            [menu, this] { return click(menu + QStringLiteral("/menuButton")); });
        // The steps that follow click on the page itself, so the pane has to be gone first.
        until(QStringLiteral("the options menu is closed"),
              [menu, this] { return !read(menu + QStringLiteral("/moreOptionsPane"), "visible").toBool(); });
    }

    // --- the device settings page ---

    void planDeviceConfirmations()
    {
        act(QStringLiteral("open the device settings"),
            [this] { return click(QStringLiteral("deviceConnectedPage/topNavBar/settingsBtn")); });
        // Waits for the page's own synchronised flag as well as for the page, before a row is
        // searched and clicked.
        until(QStringLiteral("the settings page shows, synchronised"), [this] {
            return sectionPage() == QLatin1String("DeviceSettingsPage") &&
                   read(QStringLiteral("deviceSettingsPage"), "__dbIsSynced").toBool();
        });
        // One search serves both rows of the loop below. The argument is wrapped as a QVariant
        // because untyped parameters of QML functions have that type.
        act(QStringLiteral("search the settings for \"erase\""), [this] {
            QObject* page = find(QStringLiteral("deviceSettingsPage"));
            return page && QMetaObject::invokeMethod(page, "searchSettings",
                                                     Q_ARG(QVariant, QStringLiteral("erase")));
        });
        // Both rows open this same message, so the first confirmation must have closed before the
        // second row is clicked; planKeys waits for that.
        const QString message = QStringLiteral("advancedSettings/restoreConfirmationMsg");
        // The names bind to a temporary list that is gone when the steps run, so the lambdas copy
        // the row. Capturing such a binding needs C++20.
        for (const auto& [what, row] :
             {std::pair{QStringLiteral("erase the device's patient data"), QStringLiteral("eraseDataRow")},
              std::pair{QStringLiteral("reset the device to its factory settings"),
                        QStringLiteral("factoryResetRow")}}) {
            until(QStringLiteral("the row shows: ") + what,
                  [row, this] { return shown(row + QStringLiteral("/settingButton/roundButton")); });
            planKeys(popup(what, message),
                     [row, this] { return click(row + QStringLiteral("/settingButton/roundButton")); });
        }
        // A setting sent after the keys comes back only after whatever was sent before it.
        act(QStringLiteral("switch the cylinder notation to Plus"), [this] {
            QObject* section = find(QStringLiteral("prescriptionSettings"));
            return section && QMetaObject::invokeMethod(section, "cylinderNotationUpdated", Q_ARG(int, 1));
        });
        // A missing key is an undefined JSON value and does not equal 1, so an incomplete shadow
        // keeps this waiting. The result count is compared in the same check, once the new
        // notation has come back.
        until(QStringLiteral("the device reports Plus, and it holds every result"), [this] {
            return shadow().value("settings").toObject().value("cyl_notation") == QJsonValue(1) &&
                   deviceResults() == m_deviceResults;
        });
        act(QStringLiteral("back to the connected page"),
            [this] { return click(QStringLiteral("topNavBarSettings/settingsBackButton")); });
        until(QStringLiteral("the connected page shows"),
              [this] { return sectionPage() == QLatin1String("DeviceConnectedPage"); });
    }

    // --- the records page ---

    QAbstractItemModel* recordRows() const
    {
        // Asked from the page at each call and not kept, so callers see the model the page names
        // at that moment. Null when the page is absent or the property holds no item model.
        QObject* page = find(kRecords);
        return page ? qobject_cast<QAbstractItemModel*>(page->property("__myDeviceRecords").value<QObject*>())
                    : nullptr;
    }

    QVariant firstRow(const QByteArray& role) const
    {
        const QAbstractItemModel* model = recordRows();
        // The model is addressed by role number, so the role name is looked up backwards, with -1
        // for an unknown name. An empty model gives an invalid value, which reads as false or 0.
        return model && model->rowCount() > 0
                   ? model->data(model->index(0, 0), model->roleNames().key(role, -1))
                   : QVariant();
    }

    bool clickFirstRowBox()
    {
        // The view returns no item for a row whose delegate does not exist, and the step then
        // fails without clicking.
        auto* view = qobject_cast<QQuickItem*>(find(QStringLiteral("recordsList")));
        QQuickItem* row = nullptr;
        if (!view ||
            !QMetaObject::invokeMethod(view, "itemAtIndex", Q_RETURN_ARG(QQuickItem*, row), Q_ARG(int, 0)) ||
            !row)
            return false;
        // Searched from the row and not from the window, so the box found belongs to the first
        // row.
        auto* box = qobject_cast<QQuickItem*>(WindowObjects::findIn(row, QStringLiteral("checkArea")));
        if (!box)
            return false;
        // Puts the pointer on the middle of the box before the click. A box of 40 by 20 gives the
        // local point (20, 10), which is then mapped to window coordinates.
        QTest::mouseMove(window(), box->mapToScene(QPointF(box->width() / 2, box->height() / 2)).toPoint());
        return click(box);
    }

    void planDeleteSelected(const QString& what, bool patientsTab)
    {
        // Checking the tab flag as well as the rows keeps rows of the tab just left from being
        // taken for those of the new one.
        until(QStringLiteral("the tab lists its rows"), [patientsTab, this] {
            QObject* page = find(kRecords);
            return page && page->property("__patientsTab").toBool() == patientsTab && recordRows() &&
                   recordRows()->rowCount() > 0;
        });
        act(QStringLiteral("tick the first row"), [this] { return clickFirstRowBox(); });
        // Reads the tick from the model and not from the box, so the page's data has taken the
        // click before the delete button is pressed.
        until(QStringLiteral("the row is ticked"), [this] { return firstRow("checked").toBool(); });
        planKeys(popup(what, kRecords + QStringLiteral("/msg")),
                 [this] { return click(kRecords + QStringLiteral("/deleteBtn")); });
    }

    void planRecordsConfirmations()
    {
        act(QStringLiteral("open the Patient Log"),
            [this] { return set(QStringLiteral("sideNavBar"), "currentIndex", 0); });
        until(QStringLiteral("the records page shows"), [this] { return find(kRecords) != nullptr; });
        const QString menu = QStringLiteral("topNavBarPatientLog/hamburgerMenu");
        // This confirmation is a page of the menu, whereas the two deletions below open the popup
        // recordsPage/msg.
        planMenuEntry(menuPage(QStringLiteral("erase all logs"), menu, "isDeteleAllPage"), menu,
                      QStringLiteral("deleteAllBtn"));
        // No tab is clicked first: the page is expected to open on its results. The Patients tab,
        // opened next, stays open for planPatientPageConfirmations.
        planDeleteSelected(QStringLiteral("delete the ticked result set"), false);
        act(QStringLiteral("open the Patients tab"),
            [this] { return click(kRecords + QStringLiteral("/patientsHeader")); });
        planDeleteSelected(QStringLiteral("delete the ticked patient"), true);
    }

    // --- the options menu of the patient page ---

    bool openRecord(const QString& studyId, const QVariantMap& set, const QString& tab)
    {
        // A patient is opened by study ID with an empty set, which gives patient 0, no serial
        // number and reset index 0. A result set is opened the other way round, with an empty
        // study ID and the three values of its row.
        QObject* page = find(kRecords);
        return page &&
               QMetaObject::invokeMethod(page, "recordSelected", Q_ARG(QString, studyId),
                                         Q_ARG(int, set.value("patientId").toInt()), Q_ARG(int, 0),
                                         Q_ARG(QString, set.value("serialNumber").toString()),
                                         Q_ARG(int, set.value("resetIndex").toInt()), Q_ARG(QString, tab));
    }

    void planDeleteFromPatientPage(const QString& what, const QString& tab, const std::function<bool()>& open)
    {
        act(QStringLiteral("open the record from the ") + tab + QStringLiteral(" tab"), open);
        // The selected header must match the tab the record was opened from, and the menu button
        // must show, since planMenuEntry clicks it first.
        until(QStringLiteral("the record shows"), [tab, this] {
            return read(kPatientPage, "headerSelected").toString() == tab &&
                   shown(kPatientPage + QStringLiteral("/topNavBar/hamburgerMenu/menuButton"));
        });
        const QString menu = kPatientPage + QStringLiteral("/topNavBar/hamburgerMenu");
        planMenuEntry(menuPage(what, menu, "isDeteleRecordPage"), menu, QStringLiteral("deleteRecordBtn"));
        act(QStringLiteral("back to the records"),
            [this] { return click(kPatientPage + QStringLiteral("/topNavBar/backBtnContainer")); });
        // Also waits for the patient page to be gone, or the next opening could find the old page
        // and take it for the new one.
        until(QStringLiteral("the records page shows again"),
              [this] { return find(kRecords) != nullptr && find(kPatientPage) == nullptr; });
    }

    void planPatientPageConfirmations()
    {
        // The lambda reads m_studyId when the step runs; at planning time it is still empty.
        planDeleteFromPatientPage(QStringLiteral("delete the patient"), QStringLiteral("Patients"), [this] {
            return openRecord(m_studyId, QVariantMap(), QStringLiteral("Patients"));
        });
        act(QStringLiteral("open the Results tab"),
            [this] { return click(kRecords + QStringLiteral("/allRecordsHeader")); });
        until(QStringLiteral("the Results tab lists its sets"), [this] {
            QObject* page = find(kRecords);
            return page && !page->property("__patientsTab").toBool() && recordRows() &&
                   recordRows()->rowCount() > 0;
        });
        // The three values together name the set, and they are read from the first row only when
        // the step runs, after the Results tab has listed its rows.
        planDeleteFromPatientPage(QStringLiteral("delete the result set"), QStringLiteral("Results"), [this] {
            const QVariantMap set{{QStringLiteral("patientId"), firstRow("patientId")},
                                  {QStringLiteral("serialNumber"), firstRow("serialNumber")},
                                  {QStringLiteral("resetIndex"), firstRow("resetIndex")}};
            return openRecord(QString(), set, QStringLiteral("Results"));
        });
    }

    // Study ID of the patient created by this run.
    QString m_studyId;
    // Digest of the patient database, noted after that patient was created; unchanged() compares
    // with it.
    QByteArray m_digest;
    // Results of both eyes listed by the device at the same moment.
    int m_deviceResults = 0;
};

void scheduleRun()
{
    UiScript::startSoon(new ConfirmationsRun);
}

} // namespace

// Qt calls scheduleRun while the application object is being constructed, which is why main never
// mentions the run.
Q_COREAPP_STARTUP_FUNCTION(scheduleRun)

int main(int argc, char* argv[])
{
    return UiScript::runProgram(QStringLiteral("e2e_confirmations"), argc, argv);
}
