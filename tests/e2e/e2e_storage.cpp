// Whole-program runs over a patient database whose records still read but that cannot
// be used. Before the program starts, its data folder gets a patient database of 12
// result sets with their frames; then (--case damaged, the default) a page of the
// aberrometry frames is overwritten, which the database worker's check of the whole
// file finds after the records are listed, or (--case read-only) the file is made
// read-only (immutable for root, which may write any file). The run sets up and enters
// a PIN, opens the Patient Log and waits for the records page to list every set and
// say why above them, with no delete offered; it opens a patient, whose page says the
// same above the card; an edit and a new patient asked of the facade store nothing.
// After the program has ended, the database file must hold the bytes it held before
// the start.
//
// With --case quit-during-check the file is sound and its aberrometry frames are
// grown to some hundred megabytes, so that the worker's check of the whole file takes
// a while. While it runs, a patient's name is edited through the facade (the edit
// waits behind the check) and the program is sent SIGTERM, as a desktop's log-out
// does: the program ends through its teardown, the check is ended rather than waited
// for, and the edit is in the file afterwards.
//
// With --case older-file the data folder holds an older patient database of 300,000
// results, which the start brings up in seconds. The user sets up a PIN and logs in
// while it is being migrated: the login page says that it is working until the
// database is ready, then the discovery page shows and the Patient Log lists every
// result set.
//
// With --case in-use the older patient database is held locked by another program for
// the whole run. The user logs in while the start-up tries to open it: the login page
// says that it is working until the start-up has given up, then goes on at once, and
// the records page says that the file is in use by another program. The file keeps its
// bytes.
//
//   e2e_storage [--timeout SECONDS] [--case damaged|read-only|quit-during-check|older-file|in-use]
#include "dbconnection.h"
#include "dbcontroller.h"
#include "lockedbyanotherprogram.h"
#include "maincontroller.h"
#include "olderdatabase.h"
#include "recordsfixture.h"
#include "uiscript.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextStream>

#include <atomic>
#include <csignal>

#include <unistd.h>

namespace {

constexpr int kPin = 4682;
constexpr int kSets = 12;
// ctest's SKIP_RETURN_CODE: a read-only file cannot be had here.
constexpr int kSkipped = 77;

QString g_patientsDir;
QString g_databaseFile;
QByteArray g_bytesBefore;
bool g_immutable = false;

bool readOnlyCase()
{
    return UiScript::option(QStringLiteral("case"), QString()) == QLatin1String("read-only");
}

// Read while the application object exists, kept for the end, as the quit case.
bool g_olderFileCase = false;

bool olderFileCase()
{
    return g_olderFileCase;
}

constexpr int kOlderResults = 300000;

// Read while the application object exists, kept for the end.
bool g_inUseCase = false;
LockedByAnotherProgram* g_lock = nullptr;
// When the start-up's job ended, as the program logged it.
std::atomic<qint64> g_jobEndedAtMs{0};
QElapsedTimer g_clock;

// Read while the application object exists, kept for the end.
bool g_quitCase = false;

bool quitCase()
{
    return g_quitCase;
}

// What the program's log said, for the quit case.
std::atomic<bool> g_checkStarted{false};
std::atomic<bool> g_checkEnded{false};
std::atomic<bool> g_signalled{false};
std::atomic<bool> g_terminated{false};
QtMessageHandler g_previousHandler = nullptr;

void noteLogLine(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (message.contains(QLatin1String("Checking the whole patient database file")))
        g_checkStarted = true;
    if (message.contains(QLatin1String("The whole-file check ended with the program")))
        g_checkEnded = true;
    if (message.contains(QLatin1String("SIGTERM received")))
        g_signalled = true;
    if (message.contains(QLatin1String("did not stop cleanly")))
        g_terminated = true;
    if (message.contains(QLatin1String("Database initialisation failed")))
        g_jobEndedAtMs = g_clock.elapsed();
    if (g_previousHandler)
        g_previousHandler(type, context, message);
}

QByteArray digest(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly)
               ? QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256)
               : QByteArray();
}

bool setImmutable(bool on)
{
    return QProcess::execute(QStringLiteral("chattr"),
                             {on ? QStringLiteral("+i") : QStringLiteral("-i"), g_databaseFile}) == 0;
}

// The patient database as a user's earlier runs left it.
bool writeDatabase(const QString& patientsDir)
{
    if (!QDir().mkpath(patientsDir))
        return false;
    DbController(patientsDir).initializeDatabase();
    QList<RecordsFixture::Patient> patients{{QStringLiteral("E2E-1"), QStringLiteral("Ines Moreau")},
                                            {QStringLiteral("E2E-2"), QStringLiteral("Jon Aas")}};
    QList<RecordsFixture::ResultSet> sets;
    const QDateTime start(QDate(2025, 2, 3), QTime(10, 0));
    for (int i = 0; i < kSets; ++i)
        sets.append({QStringLiteral("K0000042"), 1, i + 1, start.addSecs(3600LL * i),
                     i % 3 == 2 ? QString() : patients.at(i % 2).studyId});
    g_databaseFile = DbController::databaseFilePath(patientsDir);
    return RecordsFixture::store(patientsDir, sets, patients) &&
           RecordsFixture::addFrames(patientsDir, 80, 170) &&
           !QFile::exists(g_databaseFile + QStringLiteral("-wal")); // the last close wrote the log back
}

// Overwrites the root page of the aberrometry frames: the records still read.
bool damageFramePage()
{
    qint64 page = 0;
    {
        ScopedDbConnection connection(QStringLiteral("e2e_storage"), g_databaseFile);
        if (!connection.open())
            return false;
        QSqlQuery query(connection.db());
        if (query.exec(QStringLiteral("SELECT rootpage FROM sqlite_master WHERE name = 'aberrometry_db'")) &&
            query.next())
            page = query.value(0).toLongLong();
    }
    QFile file(g_databaseFile);
    return page > 0 && file.open(QIODevice::ReadWrite) && file.seek((page - 1) * 4096) &&
           file.write(QByteArray(4096, '\x5a')) == 4096;
}

// Doubles the aberrometry frames until the file holds `bytes`: the start-up's check of
// the records passes over them, the worker's check of the whole file reads them.
bool growFrames(qint64 bytes)
{
    ScopedDbConnection connection(QStringLiteral("e2e_storage"), g_databaseFile);
    if (!connection.open())
        return false;
    QSqlQuery query(connection.db());
    QStringList columns;
    if (!query.exec(QStringLiteral("PRAGMA table_info(aberrometry_db)")))
        return false;
    while (query.next()) {
        if (query.value(5).toInt() == 0) // not the key
            columns << query.value(1).toString();
    }
    const QString list = columns.join(QLatin1Char(','));
    while (QFileInfo(g_databaseFile).size() < bytes) {
        if (columns.isEmpty() || !query.exec(QStringLiteral("INSERT INTO aberrometry_db (%1) SELECT %1 FROM "
                                                            "aberrometry_db")
                                                 .arg(list)))
            return false;
    }
    return true;
}

// 0 when the file is ready for the run, else the exit code.
int prepare(const QString& patientsDir)
{
    g_patientsDir = patientsDir;
    if (g_inUseCase) {
        g_databaseFile = DbController::databaseFilePath(patientsDir);
        if (!QDir().mkpath(QFileInfo(g_databaseFile).absolutePath()) ||
            !OlderDatabase::write(g_databaseFile, 2000, OlderDatabase::Kind::Legacy))
            return 2;
        g_bytesBefore = digest(g_databaseFile);
        g_lock = new LockedByAnotherProgram(g_databaseFile);
        if (!g_lock->isLocked()) {
            QTextStream(stdout) << "e2e_storage: the file could not be locked: " << g_lock->whyNot() << "\n";
            return 2;
        }
        return 0;
    }
    if (olderFileCase()) {
        g_databaseFile = DbController::databaseFilePath(patientsDir);
        return QDir().mkpath(QFileInfo(g_databaseFile).absolutePath()) &&
                       OlderDatabase::write(g_databaseFile, kOlderResults, OlderDatabase::Kind::Legacy)
                   ? 0
                   : 2;
    }
    if (!writeDatabase(patientsDir))
        return 2;
    if (quitCase()) {
        if (!growFrames(300LL * 1024 * 1024))
            return 2;
    } else if (!readOnlyCase()) {
        if (!damageFramePage())
            return 2;
    } else if (geteuid() != 0) {
        if (!QFile::setPermissions(g_databaseFile, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther))
            return 2;
    } else if (setImmutable(true)) {
        g_immutable = true;
    } else {
        return kSkipped;
    }
    g_bytesBefore = digest(g_databaseFile);
    return 0;
}

class StorageRun : public UiScript
{
public:
    StorageRun()
        : UiScript(QStringLiteral("e2e_storage"))
        , m_cause(readOnlyCase()
                      ? QStringLiteral(
                            "The patient database or its folder cannot be written. It was left unchanged.")
                      : QStringLiteral(
                            "The patient database is damaged. It was left unchanged: replace or remove it."))
    {}

private:
    void plan() override
    {
        planLogin(QString::number(kPin));
        act(QStringLiteral("open the Patient Log"),
            [this] { return set(QStringLiteral("sideNavBar"), "currentIndex", 0); });
        until(QStringLiteral("the records page lists every result set and says why above them"), [this] {
            return listedRows() == kSets && shown(QStringLiteral("recordsPage/databaseFaultBanner")) &&
                   read(QStringLiteral("recordsPage/databaseFaultMessage"), "text").toString() == m_cause;
        });
        act(QStringLiteral("find no delete offered"),
            [this] { return !shown(QStringLiteral("recordsPage/deleteBtn")); });
        act(QStringLiteral("open a patient"), [this] {
            QObject* page = find(QStringLiteral("recordsPage"));
            return page &&
                   QMetaObject::invokeMethod(page, "recordSelected", Q_ARG(QString, QStringLiteral("E2E-1")),
                                             Q_ARG(int, 0), Q_ARG(int, 0), Q_ARG(QString, QString()),
                                             Q_ARG(int, 0), Q_ARG(QString, QStringLiteral("Patients")));
        });
        until(QStringLiteral("the patient page says why above the card"), [this] {
            return shown(QStringLiteral("patientPage/databaseFaultMessage")) &&
                   read(QStringLiteral("patientPage/databaseFaultMessage"), "text").toString() == m_cause &&
                   read(QStringLiteral("patientPage"), "__studyID").toString() == QLatin1String("E2E-1");
        });
        act(QStringLiteral("ask the facade for an edit and a new patient, which store nothing"), [this] {
            auto* controller = qobject_cast<MainController*>(facade());
            if (!controller)
                return false;
            controller->updatePatientField(QStringLiteral("patient_name"), QStringLiteral("Changed"),
                                           QStringLiteral("E2E-1"));
            return controller->addPatient().isEmpty();
        });
    }

    int listedRows() const
    {
        QObject* model = read(QStringLiteral("recordsPage"), "__myDeviceRecords").value<QObject*>();
        return model ? model->property("count").toInt() : -1;
    }

    QString m_cause;
};

// Edits a patient while the worker checks the whole file, then ends the program as a
// desktop's log-out does.
class QuitDuringCheckRun : public UiScript
{
public:
    QuitDuringCheckRun()
        : UiScript(QStringLiteral("e2e_storage"))
    {}

private:
    void plan() override
    {
        until(QStringLiteral("the worker checks the whole file"), [] { return g_checkStarted.load(); });
        act(QStringLiteral("edit a patient's name while the check runs, then send SIGTERM"), [this] {
            auto* controller = qobject_cast<MainController*>(facade());
            if (!controller)
                return false;
            controller->updatePatientField(QStringLiteral("patient_name"), QStringLiteral("Changed"),
                                           QStringLiteral("E2E-1"));
            return ::kill(::getpid(), SIGTERM) == 0;
        });
        until(QStringLiteral("the program ends by the signal"), [] { return false; });
    }
};

// A login while the start-up's job works on the patient database.
class LoginWhileLoadingRun : public UiScript
{
public:
    LoginWhileLoadingRun()
        : UiScript(QStringLiteral("e2e_storage"))
    {}

protected:
    // The PIN set-up, then the login while the job runs, up to the login page saying
    // that it is working.
    void planLoginWhileLoading()
    {
        const QString pin = QString::number(kPin);
        planPinSetUp(pin);
        until(QStringLiteral("the PIN login shows while the start-up's job runs"),
              [this] { return find(QStringLiteral("loginButton")) && loading(); });
        act(QStringLiteral("log in"), [this, pin] {
            return set(QStringLiteral("passwordInput/passwordField"), "text", pin) &&
                   invoke(QStringLiteral("loginButton"), "clicked");
        });
        until(QStringLiteral("the login page says that it is working"), [this] {
            return shown(QStringLiteral("loginPage/databaseWorkingText")) &&
                   read(QStringLiteral("loginPage/databaseWorkingText"), "text").toString() ==
                       QString::fromUtf8("Preparing the patient database…");
        });
    }

    bool loading() const { return facade() && facade()->property("patientDatabaseLoading").toBool(); }
};

// Logs in while an older patient database is being brought up.
class OlderFileRun : public LoginWhileLoadingRun
{
private:
    void plan() override
    {
        planLoginWhileLoading();
        until(QStringLiteral("the discovery page shows once the database is ready"),
              [this] { return !loading() && sectionPage() == QLatin1String("DeviceNotConnectedPage"); });
        act(QStringLiteral("open the Patient Log"),
            [this] { return set(QStringLiteral("sideNavBar"), "currentIndex", 0); });
        until(QStringLiteral("the records page lists every result set"), [this] {
            QObject* model = read(QStringLiteral("recordsPage"), "__myDeviceRecords").value<QObject*>();
            return model && model->property("count").toInt() == kOlderResults / 2;
        });
    }
};

// Logs in while the start-up tries to open a patient database that another program
// holds locked.
class InUseRun : public LoginWhileLoadingRun
{
private:
    void plan() override
    {
        planLoginWhileLoading();
        until(QStringLiteral("the start-up gives up on the file"), [] { return g_jobEndedAtMs > 0; });
        // Each read of a locked file waits out SQLite's busy time-out of five seconds: a
        // page that waits for even one such read comes later than this.
        until(QStringLiteral("the discovery page shows as soon as the start-up has given up"), [this] {
            const bool shownNow = !loading() && sectionPage() == QLatin1String("DeviceNotConnectedPage");
            if (shownNow)
                m_pageAfterMs = g_clock.elapsed() - g_jobEndedAtMs;
            return shownNow;
        });
        act(QStringLiteral("find that it came within moments of the job's end"), [this] {
            QTextStream(stdout) << "e2e_storage: the discovery page showed " << m_pageAfterMs
                                << " ms after the start-up's job ended\n";
            return m_pageAfterMs < 4000;
        });
        act(QStringLiteral("open the Patient Log"),
            [this] { return set(QStringLiteral("sideNavBar"), "currentIndex", 0); });
        until(QStringLiteral("the records page says that another program holds the file"), [this] {
            return shown(QStringLiteral("recordsPage/databaseFaultBanner")) &&
                   read(QStringLiteral("recordsPage/databaseFaultMessage"), "text").toString() ==
                       QStringLiteral("The patient database is in use by another program. It was left "
                                      "unchanged: close that program and start this one again.");
        });
    }

    qint64 m_pageAfterMs = -1;
};

// 0 when the quit case ended as it should.
int quitOutcome()
{
    const QString name = DbController::getPatient(g_patientsDir, QStringLiteral("E2E-1"))
                             .value(QStringLiteral("patient_name"))
                             .toString();
    const struct
    {
        bool ok;
        const char* what;
    } checks[] = {
        {g_signalled, "the program heard SIGTERM"},
        {g_checkEnded, "the whole-file check was ended"},
        {!g_terminated, "the database worker ended without being terminated"},
        {name == QLatin1String("Changed"), "the edit made during the check is stored"},
    };
    int result = 0;
    for (const auto& check : checks) {
        QTextStream(stdout) << "e2e_storage: " << (check.ok ? "" : "FAILED: ") << check.what << "\n";
        if (!check.ok)
            result = 1;
    }
    return result;
}

void scheduleRun()
{
    g_quitCase = UiScript::option(QStringLiteral("case"), QString()) == QLatin1String("quit-during-check");
    g_olderFileCase = UiScript::option(QStringLiteral("case"), QString()) == QLatin1String("older-file");
    g_inUseCase = UiScript::option(QStringLiteral("case"), QString()) == QLatin1String("in-use");
    g_clock.start();
    if (quitCase() || g_inUseCase)
        g_previousHandler = qInstallMessageHandler(noteLogLine);
    const int prepared = prepare(QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation) +
                                 QStringLiteral("/patients"));
    if (prepared != 0) {
        QTextStream(stdout) << "e2e_storage: "
                            << (prepared == kSkipped ? "skipped: no read-only file can be made here"
                                                     : "the patient database could not be prepared")
                            << "\n";
        ::_exit(prepared);
    }
    if (g_inUseCase)
        UiScript::startSoon(new InUseRun);
    else if (olderFileCase())
        UiScript::startSoon(new OlderFileRun);
    else if (quitCase())
        UiScript::startSoon(new QuitDuringCheckRun);
    else
        UiScript::startSoon(new StorageRun);
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(scheduleRun)

int main(int argc, char* argv[])
{
    // A data folder that outlives the program, so that the file is compared after its end.
    QTemporaryDir data;
    if (qEnvironmentVariableIsEmpty("BRENVIK_E2E_DATA"))
        qputenv("BRENVIK_E2E_DATA", data.path().toUtf8());
    const int result = UiScript::runProgram(QStringLiteral("e2e_storage"), argc, argv);
    const bool kept = digest(g_databaseFile) == g_bytesBefore;
    delete g_lock;
    if (g_immutable && !setImmutable(false))
        QTextStream(stdout) << "e2e_storage: the file stays immutable: " << g_databaseFile << "\n";
    if (result != 0)
        return result;
    if (quitCase())
        return quitOutcome();
    if (olderFileCase())
        return 0;
    if (!kept) {
        QTextStream(stdout) << "e2e_storage: FAILED: the patient database file changed\n";
        return 1;
    }
    QTextStream(stdout) << "e2e_storage: the patient database file kept its bytes\n";
    return 0;
}
