// Whole-program run of the report export wizard: the real program from qrc:/main,
// headless, in a temporary data folder, against the device at BRENVIK_SIMULATOR. It
// connects the device, links a new patient to its synchronised results and, through
// the options menu's wizard and its save dialogs, writes that patient's report into a
// folder that already holds files of the same names:
//   - PDF, JPG pages and a DICOM file of the pages: the suggested PDF name exists and
//     is not replaced when the user says No; the pages take the first free " (n)"
//     name; the PDF has the pages the wizard promised;
//   - a DICOM file of the PDF alone: the PDF made for it lies in the program's report
//     folder, never beside the user's own PDF of that name, and goes afterwards.
// Every DICOM file passes dciodvfy and the files that were there keep their bytes.
// A report that cannot be written (its folder does not exist) shows its failure and
// counts no report; a written one counts one report for exactly the two results it
// shows.
// It prints one line per step and exits 0 when every step passed.
//
//   e2e_report [--security-code CODE] [--timeout SECONDS]
#include "dbcontroller.h"
#include "devicesession.h"
#include "devicesynchronisation.h"
#include "dicomchecks.h"
#include "maincontroller.h"
#include "projectenums.h"
#include "storeddatetime.h"
#include "uiscript.h"
#include "windowobjects.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QPdfDocument>
#include <QQuickItem>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTextStream>
#include <QUrl>

namespace {

// Turned into text with QString::number for the login, so a value with a leading zero would lose
// that digit here.
constexpr int kPin = 2580;

// Every file below `folder`, by path relative to it.
QStringList filesBelow(const QString& folder)
{
    // The paths are relative to `folder`, so a result can be compared with plain file names; a
    // file in a subfolder keeps its folder in front. A folder that does not exist gives an empty
    // list.
    QStringList files;
    QDirIterator it(folder, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << QDir(folder).relativeFilePath(it.next());
    // QDirIterator promises no order, and checkReportWithPages compares the whole list with ==, so
    // both sides have to be sorted.
    files.sort();
    return files;
}

// The phases share one set of members: the lambdas of earlier steps fill m_base, m_before, m_pages
// and m_reported, and later lambdas read them. Such a value therefore belongs inside a step's
// lambda; read directly in a plan function it would still be empty.
class ReportRun : public UiScript
{
public:
    ReportRun()
        : UiScript(QStringLiteral("e2e_report"))
    {}

private:
    // The order matters. The reports need the linked patient, the failed report comes first
    // because its check expects every stored counter to be zero, and the last phase uses the base
    // name and the user files that the phase before it set up.
    void plan() override
    {
        planLogin(QString::number(kPin));
        planConnect(option(QStringLiteral("security-code"), qEnvironmentVariable("BRENVIK_SECURITY_CODE")));
        planPatient();
        planFailedReport();
        planReportWithPagesAndDicom();
        planDicomOnly();
    }

    // --- the wizard ---

    MainController* controller() const { return qobject_cast<MainController*>(facade()); }

    // A dialog that is not found counts as closed, so a wait can use this before the page has
    // created it.
    bool dialogOpen(const QString& name) const
    {
        QObject* dialog = onWizardPage(name);
        return dialog && dialog->property("visible").toBool();
    }

    // The user picks `path` in the open dialog: it closes, and the page's accept step
    // takes the dialog's URL (the offscreen platform's dialog cannot be typed into).
    bool answerDialog(const QString& name, const char* acceptStep, const QString& path)
    {
        QObject* dialog = onWizardPage(name);
        QQuickItem* page = wizardPage();
        // The conditions run left to right, so close is invoked only on a dialog that is visible.
        // An answer to a dialog that never opened fails the step instead of reaching the page.
        if (!dialog || !page || !dialog->property("visible").toBool() ||
            !QMetaObject::invokeMethod(dialog, "close"))
            return false;
        // The test folder's name has a space and an accented letter, so the encoding matters: "My
        // Reports é" travels as "My%20Reports%20%C3%A9", and the page has to decode it to reach
        // the right folder.
        const QString url = QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded);
        // The result tells only that the step could be called, not that the page liked the path.
        // The wait planned after each answer shows what came of it. The argument is a QVariant
        // because that is how untyped QML parameters are seen from C++.
        return QMetaObject::invokeMethod(page, acceptStep, Q_ARG(QVariant, url));
    }

    bool ticked(const QString& box) const
    {
        QObject* object = onWizardPage(box);
        return object && object->property("checked").toBool();
    }

    // The outcome page, and its reason when the report failed.
    void planOutcome(const QString& what)
    {
        // Waiting for either page lets a failed report end the wait at once, with its reason
        // printed by the next step, instead of running into the timeout.
        until(what + QStringLiteral(": the wizard shows an outcome"),
              [this] { return onPage("isReadyScreenPage") || onPage("isFailedScreenPage"); });
        act(what + QStringLiteral(" is ready"), [this] {
            if (!onPage("isReadyScreenPage")) {
                QObject* detail = onWizardPage(QStringLiteral("detailText"));
                m_out << "e2e_report: the wizard reports a failure: "
                      << (detail ? detail->property("text").toString() : QString()) << "\n";
                return false;
            }
            return true;
        });
        // The outcome has the keyboard: Return presses its Ok.
        act(QStringLiteral("close the wizard with Return"), [this] {
            // This step cannot tell whether the key had any effect; the wait below does, since the
            // pane closes only if the outcome page took it.
            pressKey(Qt::Key_Return);
            return true;
        });
        until(QStringLiteral("the options menu is closed"), [this] {
            return !read(QStringLiteral("topNavBar/hamburgerMenu/moreOptionsPane"), "visible").toBool();
        });
    }

    // --- the patient ---

    void planPatient()
    {
        // The lambdas capture this by value, since they may run after this function has returned
        // and its locals are gone.
        const QString page = QStringLiteral("deviceConnectedPage");
        // All four conditions are needed: a synchronised database alone does not mean that the
        // session has settled, that there are records, or that the page already shows them.
        until(QStringLiteral("the device's results are synchronised and shown"), [=, this] {
            MainController* facade = controller();
            return facade && facade->getDatabaseStatus() == ProjectEnums::SYNCED &&
                   facade->deviceSession().synchronisation().isSyncSettled() &&
                   !facade->getFilteredRecords(false, QString(), QString(), 0).isEmpty() &&
                   read(page, "__anyResults").toBool();
        });
        act(QStringLiteral("create a patient for the result set"), [this] { return createPatient(); });
        // A dash counts as no ID. The two properties must also agree, so the step does not pass
        // while only one of them has the new patient.
        until(QStringLiteral("the patient is linked"), [=, this] {
            const QString id = read(page, "studyID").toString();
            return !id.isEmpty() && id != QLatin1String("-") && read(page, "__studyID").toString() == id;
        });
        // The connection is made once, before the first report, and stays for the whole run.
        // Connecting again for a later report would count each outcome twice.
        act(QStringLiteral("count the report outcomes"), [this] {
            MainController* facade = controller();
            if (!facade || !m_folder.isValid())
                return false;
            QObject::connect(facade, &MainController::pdfReportFinished, this, [this] {
                // Counts failed reports as well as written ones, as the check after the failed
                // report relies on. Phases that need a fresh count set it back to zero themselves.
                ++m_reportsFinished;
                // The working files are there while the report's outcome is told.
                m_reportFolderAtEnd = filesBelow(controller()->pdfReportDir());
            });
            // Creates the folder the user's files and the reports go to; it must exist before the
            // wizard is given a path in it. mkpath also succeeds when the folder is already there.
            return QDir().mkpath(folder());
        });
    }

    // The space and the accented letter are there so that every path given to the wizard goes
    // through URL encoding and back.
    QString folder() const { return m_folder.filePath(QStringLiteral("My Reports é")); }
    QString inFolder(const QString& name) const { return folder() + QLatin1Char('/') + name; }

    // --- a report that cannot be written ---

    void planFailedReport()
    {
        planOpenWizard();
        act(QStringLiteral("generate"), [this] { return clickOnPage(QStringLiteral("generateBtn")); });
        until(QStringLiteral("the PDF's save dialog opens"),
              [this] { return dialogOpen(QStringLiteral("pdfSaveDialog")); });
        act(QStringLiteral("name the PDF in a folder that does not exist"), [this] {
            // Built from m_folder, not from inFolder(), because folder() does exist. Nothing in
            // this run creates "no such folder", so the report has nowhere to go.
            return answerDialog(QStringLiteral("pdfSaveDialog"), "pdfAccepted",
                                m_folder.filePath(QStringLiteral("no such folder/report.pdf")));
        });
        until(QStringLiteral("the failed report: the wizard shows an outcome"),
              [this] { return onPage("isReadyScreenPage") || onPage("isFailedScreenPage"); });
        // A count of exactly one shows that the failure was also signalled, and signalled once,
        // not just displayed.
        act(QStringLiteral("the wizard says the report failed"),
            [this] { return onPage("isFailedScreenPage") && m_reportsFinished == 1; });
        // With an empty list no stored row can match, so every row must have a counter of zero.
        act(QStringLiteral("no result counts a report"), [this] { return countersAre({}); });
        act(QStringLiteral("close the wizard"), [this] {
            // The next phase requires a count of zero after its question is answered with No, so
            // this failure must not be carried into it.
            m_reportsFinished = 0;
            m_reportFolderAtEnd.clear();
            return clickOnPage(QStringLiteral("messageButton"));
        });
        until(QStringLiteral("the options menu is closed"), [this] {
            return !read(QStringLiteral("topNavBar/hamburgerMenu/moreOptionsPane"), "visible").toBool();
        });
    }

    // True when the stored results that `reported` names (the OD result, then the OS
    // one: their set, eye, mode and time as shown) count one report each and every
    // other stored result none.
    bool countersAre(const QList<QVariantMap>& reported)
    {
        QString patientsDir;
        if (!QMetaObject::invokeMethod(controller(), "getPatientsDir", Q_RETURN_ARG(QString, patientsDir)))
            return false;
        // A connection name of its own keeps this reading apart from the default connection and
        // any other the program may have open in the same process.
        const QString connection = QStringLiteral("e2eReportCounters");
        bool ok = true;
        int rows = 0;
        int counted = 0;
        {
            // The inner block makes the query and the database handle go out of scope before
            // removeDatabase is called; Qt warns and leaves queries unusable when a connection is
            // removed while still in use.
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
            db.setDatabaseName(DbController::databaseFilePath(patientsDir));
            QSqlQuery query(db);
            // The query runs only if the file could be opened. If either fails, the loop is
            // skipped and the check ends as false.
            const bool readable =
                db.open() && query.exec(QStringLiteral(
                                 "SELECT device_serial_number, reset_index, eye, measure_mode, datetime, "
                                 "pdf_counter FROM results"));
            ok = readable;
            while (readable && query.next()) {
                ++rows;
                // A compact record stores the time without seconds.
                const QString storedText = query.value(4).toString().trimmed();
                const QDateTime stored = StoredDateTime::parse(storedText);
                // Compares a shown time with the stored one at the precision the row has. With
                // "2024-05-03 14:07" stored (16 characters), a shown "2024-05-03 14:07:42" is cut
                // to 14:07:00 and matches; a longer stored text is compared with its seconds. A
                // stored time that cannot be parsed matches nothing.
                const auto sameTime = [&](const QVariant& shownTime) {
                    QDateTime time =
                        QDateTime::fromString(shownTime.toString(), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
                    // fromString gives a local time. Setting the specification keeps the digits
                    // and only changes their zone to UTC; without it the comparison, which is by
                    // instant, would depend on the time zone of the machine.
                    time.setTimeSpec(Qt::UTC);
                    if (storedText.size() == 16)
                        time = time.addSecs(-time.time().second());
                    return stored.isValid() && time == stored;
                };
                const QString eye = query.value(2).toString();
                bool shown = false;
                // The position decides the eye: index 0 must be an OD row and index 1 an OS row.
                // Every other field has to match too, as the same set can hold several results of
                // one eye.
                for (int i = 0; i < reported.size(); ++i) {
                    const QVariantMap& result = reported.at(i);
                    shown = shown ||
                            (eye == QLatin1String(i == 0 ? "OD" : "OS") &&
                             result.value(QStringLiteral("serialNumber")).toString() ==
                                 query.value(0).toString() &&
                             result.value(QStringLiteral("resetIndex")).toInt() == query.value(1).toInt() &&
                             result.value(QStringLiteral("measureMode")).toInt() == query.value(3).toInt() &&
                             sameTime(result.value(QStringLiteral("dateTime"))));
                }
                counted += shown ? 1 : 0;
                // A matching row must hold exactly 1, so a report counted twice fails just as one
                // not counted. A NULL counter reads as 0. The loop goes on after a mismatch, so
                // that each wrong row is printed.
                if (query.value(5).toInt() != (shown ? 1 : 0)) {
                    m_out << "e2e_report: the " << eye << " result of " << query.value(4).toString()
                          << " counts " << query.value(5).toInt() << " reports\n";
                    ok = false;
                }
            }
        }
        // Frees the name, which the next call of this check adds again.
        QSqlDatabase::removeDatabase(connection);
        // An empty table would pass the loop without proving anything, so it fails here. So does a
        // reported result that has no row: if OD matches one row and OS none, 1 is counted against
        // 2 reported.
        if (rows == 0 || counted != reported.size()) {
            m_out << "e2e_report: " << counted << " of " << reported.size() << " reported results among "
                  << rows << " stored\n";
            ok = false;
        }
        return ok;
    }

    // --- PDF, JPG pages and a DICOM file of the pages ---

    void planReportWithPagesAndDicom()
    {
        planOpenWizard();
        act(QStringLiteral("the folder already holds files of the report's names"), [this] {
            QVariant base;
            // The name is asked from the wizard itself, so the files planted below collide with
            // whatever it suggests for this patient.
            if (!QMetaObject::invokeMethod(wizardPage(), "baseName", Q_RETURN_ARG(QVariant, base)))
                return false;
            m_base = base.toString();
            // Each name has its task. The PDF triggers the question about replacing; page 1 blocks
            // the plain page names; page 2 of " (2)" blocks that set through a single file; "
            // only.pdf" waits for the DICOM-only phase, which saves " only.dcm" next to it.
            const QStringList names{m_base + QStringLiteral(".pdf"), m_base + QStringLiteral("_page_1.jpg"),
                                    m_base + QStringLiteral(" (2)_page_2.jpg"),
                                    m_base + QStringLiteral(".dcm"), m_base + QStringLiteral(" only.pdf")};
            for (const QString& name : names) {
                // The bytes contain the file's own name, so they differ from file to file and an
                // exchange of two files would be noticed too.
                const QByteArray bytes = "the user's own " + name.toUtf8();
                if (!DicomChecks::writeFile(inFolder(name), bytes))
                    return false;
                m_before.insert(name, bytes);
            }
            return true;
        });
        act(QStringLiteral("tick JPG pages and DICOM"), [this] {
            return clickOnPage(QStringLiteral("jpgCheckBox")) && clickOnPage(QStringLiteral("dicomCheckBox"));
        });
        // The content choice depends on the DICOM box just ticked, and a click needs it on screen.
        // isVisible() is false as long as the item or one of its parents is hidden.
        until(QStringLiteral("the DICOM content choice shows"), [this] {
            auto* box = qobject_cast<QQuickItem*>(onWizardPage(QStringLiteral("jpgDicomCheckBox")));
            return box && box->isVisible();
        });
        act(QStringLiteral("the DICOM file carries the pages"),
            [this] { return clickOnPage(QStringLiteral("jpgDicomCheckBox")); });
        // Noted before anything is generated, so the finished PDF is held against the promise. The
        // boxes are checked as well: PDF is ticked without a click here, and choosing the pages
        // must leave the PDF unticked as the DICOM content.
        act(QStringLiteral("note the pages the wizard promises"), [this] {
            QVariant pages;
            const bool asked =
                QMetaObject::invokeMethod(wizardPage(), "computePageCount", Q_RETURN_ARG(QVariant, pages));
            m_pages = pages.toInt();
            return asked && m_pages > 0 && ticked(QStringLiteral("pdfCheckBox")) &&
                   ticked(QStringLiteral("jpgCheckBox")) && ticked(QStringLiteral("jpgDicomCheckBox")) &&
                   !ticked(QStringLiteral("pdfDicomCheckBox"));
        });

        act(QStringLiteral("generate"), [this] { return clickOnPage(QStringLiteral("generateBtn")); });
        until(QStringLiteral("the PDF's save dialog opens"),
              [this] { return dialogOpen(QStringLiteral("pdfSaveDialog")); });
        act(QStringLiteral("keep the suggested name, which exists"), [this] {
            return answerDialog(QStringLiteral("pdfSaveDialog"), "pdfAccepted", inFolder(m_base + ".pdf"));
        });
        // A popup is "opened" only once its enter transition is over, so the click on No does not
        // meet a question that is still moving in. The next wait uses "visible", which turns false
        // when it has gone completely.
        until(QStringLiteral("the wizard asks before replacing it"), [this] {
            QObject* question = onWizardPage(QStringLiteral("replaceQuestion"));
            return question && question->property("opened").toBool();
        });
        act(QStringLiteral("answer No"), [this] { return clickOnPage(QStringLiteral("replaceNo")); });
        until(QStringLiteral("nothing was asked of the facade"), [this] {
            QObject* question = onWizardPage(QStringLiteral("replaceQuestion"));
            // Together these show that No led back to the choices: the page is the one with the
            // options, no report is running and none has finished since the reset.
            return question && !question->property("visible").toBool() &&
                   onPage("isCustomizationScreenPage") && !wizard()->property("reportRunning").toBool() &&
                   m_reportsFinished == 0;
        });

        // The ticks from before still hold, so this round passes through three dialogs: the PDF's,
        // the folder of the pages, then the DICOM file's. Each is answered only after it has
        // opened.
        act(QStringLiteral("generate again"), [this] { return clickOnPage(QStringLiteral("generateBtn")); });
        until(QStringLiteral("the PDF's save dialog opens again"),
              [this] { return dialogOpen(QStringLiteral("pdfSaveDialog")); });
        // This name is not among the planted files, so the wizard goes on to the next dialog
        // without a question.
        act(QStringLiteral("name the PDF anew"), [this] {
            return answerDialog(QStringLiteral("pdfSaveDialog"), "pdfAccepted",
                                inFolder(m_base + " new.pdf"));
        });
        until(QStringLiteral("the folder dialog of the pages opens"),
              [this] { return dialogOpen(QStringLiteral("jpgFolderDialog")); });
        act(QStringLiteral("choose the folder"), [this] {
            return answerDialog(QStringLiteral("jpgFolderDialog"), "jpgFolderAccepted", folder());
        });
        until(QStringLiteral("the DICOM save dialog opens"),
              [this] { return dialogOpen(QStringLiteral("dicomSaveDialog")); });
        act(QStringLiteral("name the DICOM file"), [this] {
            return answerDialog(QStringLiteral("dicomSaveDialog"), "dicomAccepted",
                                inFolder(m_base + " new.dcm"));
        });
        act(QStringLiteral("note the results the report shows"), [this] {
            // Read while the wizard is still open, since planOutcome closes it. The order, OD then
            // OS, is the one countersAre expects, and both must be there for its count of two.
            m_reported = {wizard()->property("selectedResultOD").toMap(),
                          wizard()->property("selectedResultOS").toMap()};
            return !m_reported.first().isEmpty() && !m_reported.last().isEmpty();
        });
        planOutcome(QStringLiteral("the report with pages and DICOM"));
        act(QStringLiteral("check the files"), [this] { return checkReportWithPages(); });
        act(QStringLiteral("the results shown count one report each, the others none"),
            [this] { return countersAre(m_reported); });
    }

    bool checkReportWithPages()
    {
        // The checks do not stop at the first fault; `ok` collects them, so one run prints all
        // that is wrong.
        bool ok = keptTheUsersFiles();
        QPdfDocument pdf;
        const QString pdfPath = inFolder(m_base + QStringLiteral(" new.pdf"));
        if (pdf.load(pdfPath) != QPdfDocument::Error::None || pdf.pageCount() != m_pages) {
            m_out << "e2e_report: the PDF has " << pdf.pageCount() << " pages, the wizard promised "
                  << m_pages << "\n";
            ok = false;
        }
        // " (2)" is taken by one page of the set, so the set takes " (3)".
        QStringList expected = m_before.keys();
        // The expected list is the five planted files, the new PDF and DICOM file, and one image
        // per page. With 3 pages that makes 5 + 2 + 3 = 10 names.
        expected << m_base + QStringLiteral(" new.pdf") << m_base + QStringLiteral(" new.dcm");
        for (int n = 1; n <= m_pages; ++n)
            expected << QStringLiteral("%1 (3)_page_%2.jpg").arg(m_base).arg(n);
        expected.sort();
        // Full equality catches a file too many as well as one missing, for example a working file
        // left in the user's folder.
        if (filesBelow(folder()) != expected) {
            m_out << "e2e_report: the folder holds " << filesBelow(folder()).join(QStringLiteral(", "))
                  << "\n";
            ok = false;
        }
        // Equal names do not show that anything was written into the images, so empty ones are
        // refused here.
        for (int n = 1; n <= m_pages; ++n) {
            if (QFileInfo(inFolder(QStringLiteral("%1 (3)_page_%2.jpg").arg(m_base).arg(n))).size() == 0)
                ok = false;
        }
        // The validator is called before `ok` is looked at, so its messages are printed even when
        // an earlier check has failed.
        return validDicom(inFolder(m_base + QStringLiteral(" new.dcm"))) && ok;
    }

    // --- a DICOM file of the PDF alone ---

    void planDicomOnly()
    {
        planOpenWizard();
        act(QStringLiteral("tick DICOM and untick PDF"), [this] {
            // The report with pages has left a count of one and its own list of working files.
            // Both must go before this report starts, or checkDicomOnly would judge the old ones.
            m_reportsFinished = 0;
            m_reportFolderAtEnd.clear();
            // The wizard starts with PDF ticked, so one click unticks it. The DICOM file must then
            // have the PDF as its content, although no PDF is to be saved.
            return clickOnPage(QStringLiteral("dicomCheckBox")) &&
                   clickOnPage(QStringLiteral("pdfCheckBox")) && !ticked(QStringLiteral("pdfCheckBox")) &&
                   ticked(QStringLiteral("pdfDicomCheckBox"));
        });
        act(QStringLiteral("generate"), [this] { return clickOnPage(QStringLiteral("generateBtn")); });
        // An open PDF dialog would mean that the wizard still wants to save a PDF for the user.
        until(QStringLiteral("only the DICOM save dialog opens"), [this] {
            return dialogOpen(QStringLiteral("dicomSaveDialog")) &&
                   !dialogOpen(QStringLiteral("pdfSaveDialog"));
        });
        act(QStringLiteral("name the DICOM file beside the user's PDF of that name"), [this] {
            return answerDialog(QStringLiteral("dicomSaveDialog"), "dicomAccepted",
                                inFolder(m_base + " only.dcm"));
        });
        planOutcome(QStringLiteral("the DICOM file"));
        act(QStringLiteral("check the files"), [this] { return checkDicomOnly(); });
    }

    bool checkDicomOnly()
    {
        bool ok = keptTheUsersFiles();
        const QString only = m_base + QStringLiteral(" only");
        // Uses the list taken while the outcome was signalled, because by the time this step runs
        // the working files should be gone. endsWith leaves room for a subfolder in front of the
        // name.
        const QStringList workingPdfs =
            m_reportFolderAtEnd.filter(QRegularExpression(QStringLiteral("\\.pdf$")));
        if (m_reportsFinished != 1 || workingPdfs.size() != 1 ||
            !workingPdfs.first().endsWith(only + ".pdf")) {
            m_out << "e2e_report: the report folder held " << m_reportFolderAtEnd.join(QStringLiteral(", "))
                  << " when the PDF was made\n";
            ok = false;
        }
        // A second look at the same folder, now that the wizard is closed. No PDF or JPG may
        // remain anywhere below it, and no "work-" folder directly in it, not even an empty one.
        const QStringList left = filesBelow(controller()->pdfReportDir());
        if (!left.filter(QRegularExpression(QStringLiteral("\\.(pdf|jpg)$"))).isEmpty() ||
            !QDir(controller()->pdfReportDir()).entryList({QStringLiteral("work-*")}, QDir::Dirs).isEmpty()) {
            m_out << "e2e_report: the working files stayed: " << left.join(QStringLiteral(", ")) << "\n";
            ok = false;
        }
        if (!filesBelow(folder()).contains(only + QStringLiteral(".dcm")))
            ok = false;
        return validDicom(inFolder(only + QStringLiteral(".dcm"))) && ok;
    }

    // --- checks ---

    bool keptTheUsersFiles()
    {
        bool ok = true;
        // Used after both written reports, so the planted files are compared again once the
        // DICOM-only run has worked beside " only.pdf".
        for (auto it = m_before.cbegin(); it != m_before.cend(); ++it) {
            if (DicomChecks::readFile(inFolder(it.key())) != it.value()) {
                m_out << "e2e_report: " << it.key() << " was changed\n";
                ok = false;
            }
        }
        return ok;
    }

    bool validDicom(const QString& path)
    {
        // A missing validator fails the step rather than skipping it; otherwise the run could pass
        // with its DICOM files unchecked.
        if (!DicomChecks::haveValidator()) {
            m_out << "e2e_report: dciodvfy is not installed\n";
            return false;
        }
        const QStringList errors = DicomChecks::validatorErrors(path);
        for (const QString& error : errors)
            m_out << "e2e_report: " << QFileInfo(path).fileName() << ": " << error << "\n";
        // The size is tested too, so that a missing or empty file cannot pass merely because no
        // errors were listed for it.
        return QFileInfo(path).size() > 0 && errors.isEmpty();
    }

    // Deleted with all its contents when this object is destroyed, so the reports do not outlive
    // the run.
    QTemporaryDir m_folder;
    QString m_base;
    // The planted files by name, with the bytes they must keep. The keys also serve as the part of
    // the folder's expected contents that was there before the report.
    QMap<QString, QByteArray> m_before;
    int m_pages = 0;
    int m_reportsFinished = 0;
    // The files in the program's report folder at the moment of the last outcome, which cannot be
    // looked up afterwards.
    QStringList m_reportFolderAtEnd;
    // The OD and the OS result the report with pages showed.
    QList<QVariantMap> m_reported;
    QTextStream m_out{stdout};
};

void scheduleRun()
{
    UiScript::startSoon(new ReportRun);
}

} // namespace

// Qt calls the function when the QCoreApplication object is constructed. That is how the script
// gets into the real program, whose start code needs to know nothing of it; main below only hands
// over to runProgram.
Q_COREAPP_STARTUP_FUNCTION(scheduleRun)

int main(int argc, char* argv[])
{
    return UiScript::runProgram(QStringLiteral("e2e_report"), argc, argv);
}
