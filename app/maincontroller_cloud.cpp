// The cloud jobs: each an ApiController on a thread of its own (kept by CloudJobs),
// wired to the facade's slots and signals here. A job's results reach the facade
// queued; a result of a job that is no longer the current one of its kind (replaced,
// cancelled or released) is dropped.
#include "maincontroller.h"

#include "apicontroller.h"
#include "cloudhosts.h"
#include "databaseinitjob.h"
#include "dbcontroller.h"
#include "devicesession.h"
#include "deviceshadowmanager.h"
#include "firmwareupdate.h"
#include "languagedatabaseinstaller.h"
#include "languagetable.h"
#include "prioritytransfers.h"
#include "versiontext.h"

#include <QCoreApplication>
#include <QDebug>
#include <QFutureWatcher>
#include <QJsonDocument>
#include <QThread>
#include <QtConcurrent/QtConcurrentRun>

#include <memory>

using Kind = CloudJobs::Kind;

namespace {
// The job's event loop ends the moment it emits `signal`: no further request of
// the job can start, whenever the facade gets round to releasing it.
template <typename Worker, typename Signal> void stopOn(Worker* job, QThread* thread, Signal signal)
{
    // The QThread object belongs to the thread that created it, not to the one it runs. A default
    // connection would therefore queue quit there and leave the job's loop running meanwhile. The
    // direct connection calls quit, which is thread-safe, in the thread that emits.
    QObject::connect(job, signal, thread, &QThread::quit, Qt::DirectConnection);
}

// Runs `action` with the signal's arguments on the facade's thread when the job
// emits `signal`, as long as the job is still the current one of its kind.
template <typename Worker, typename Signal, typename Action>
void onCurrentJob(QObject* facade, const CloudJobs& jobs, CloudJobs::Kind kind, Worker* job, Signal signal,
                  Action action)
{
    // The id is read at wiring time, so the job must already have been adopted under this kind. If
    // a job with id 7 is replaced by one with id 8, a late result of the first compares 8 with 7
    // and goes no further.
    const quint64 id = jobs.id(kind);
    // With the facade as context object the lambda runs in the facade's thread, and Qt drops the
    // connection when the facade is destroyed. The arguments are taken by value, but jobs is held
    // by reference and has to outlive the connection.
    QObject::connect(job, signal, facade, [&jobs, kind, id, action](auto... arguments) {
        if (jobs.id(kind) == id)
            action(arguments...);
    });
}

// The application and firmware checks compare three version parts, the language database check
// two.
constexpr int kVersionParts = 3;
constexpr int kLanguageVersionParts = 2;
} // namespace

// Creates and adopts a job but does not start it. The caller connects its signals and sets its
// data first, then calls start for the kind, so no early answer can be missed.
ApiController* MainController::newCloudJob(Kind kind, int model, const QString& develStage)
{
    // The job gets no parent, because Qt refuses to move an object with a parent to another
    // thread.
    auto* job = new ApiController(model, develStage, m_settings.currentLanguage);
    QThread* thread = m_cloudJobs->adopt(kind, job);
    connect(thread, &QThread::started, job, &ApiController::start);
    return job;
}

// ---------------------------------------------------------------------------
// The application job

void MainController::updateApp()
{
    getAppVersion();
}

// The version is requested once authentication has finished, and the answer goes to
// checkAppVersion. The job then stays in place, waiting for downloadApp to trigger the second
// request; the package or an error ends it.
void MainController::getAppVersion()
{
    ApiController* job = newCloudJob(Kind::App, ProjectEnums::BVSOLO_DUZURAROV_APP,
                                     m_deviceSession->shadow().deviceShadow().settings.updateFolder);
    QThread* thread = m_cloudJobs->thread(Kind::App);
    // Sender and receiver are the same object, so this step runs inside the job's thread without a
    // detour through the facade.
    connect(job, &ApiController::authenticationFinished, job, &ApiController::requestVersion);
    onCurrentJob(this, *m_cloudJobs, Kind::App, job, &ApiController::checkVersion,
                 [this](QString version, QString features) { checkAppVersion(version, features); });
    onCurrentJob(this, *m_cloudJobs, Kind::App, job, &ApiController::networkError, [this] {
        emit appNetworkError();
        deleteAppApiCtl();
    });
    onCurrentJob(this, *m_cloudJobs, Kind::App, job, &ApiController::serverError, [this] {
        emit appServerError();
        deleteAppApiCtl();
    });
    // The installation package is not kept: the job only ends with it.
    onCurrentJob(this, *m_cloudJobs, Kind::App, job, &ApiController::softwarePkgAvailable,
                 [this](const QByteArray&) { deleteAppApiCtl(); });
    // These are the signals whose handlers release the job. checkVersion is left out on purpose:
    // the loop must keep running after it to receive the request that getApp sends.
    stopOn(job, thread, &ApiController::networkError);
    stopOn(job, thread, &ApiController::serverError);
    stopOn(job, thread, &ApiController::softwarePkgAvailable);
    connect(this, &MainController::getApp, job, &ApiController::requestSoftwareUrl);
    m_cloudJobs->start(Kind::App);
}

void MainController::downloadApp()
{
    // The signal is the only link to the job, whose slot runs in the job's own thread. If no
    // application job is connected, nothing happens.
    emit getApp();
}

void MainController::cancelAppUpdate()
{
    m_cloudJobs->cancel(Kind::App);
}

void MainController::deleteAppApiCtl()
{
    m_cloudJobs->release(Kind::App);
}

void MainController::checkAppVersion(QString latestVersion, QString newFeatures)
{
    // A negative result means the installed version is the older one. With 1.4.0 installed and
    // 1.5.0 announced the screen gets 1.5.0 and its features; an equal or newer installation gives
    // the word upToDate in the version's place and no features.
    if (VersionText::compare(QCoreApplication::applicationVersion(), latestVersion, kVersionParts) < 0)
        emit appAvailable(latestVersion, newFeatures);
    else
        emit appAvailable(QStringLiteral("upToDate"), QString());
}

// ---------------------------------------------------------------------------
// The firmware job

void MainController::updateFirmware()
{
    getFirmwareVersion();
}

void MainController::getFirmwareVersion()
{
    const t_DeviceShadow& shadow = m_deviceSession->shadow().deviceShadow();
    // The test is case-sensitive: a serial number such as K123 selects the keratometry model,
    // while k123 or an empty number selects BVSOLO.
    const int model = shadow.serialNumber.startsWith(QLatin1Char('K')) ? ProjectEnums::BVSOLO_MAX_KERATOMETRY
                                                                       : ProjectEnums::BVSOLO;
    // Only the exact text 6.0.3 switches to the Patch stage, whatever update folder is set. Any
    // other text, 6.0.30 included, uses the folder from the device's settings.
    const QString develStage = shadow.softwareVersion == QLatin1String("6.0.3")
                                   ? QStringLiteral("Patch")
                                   : shadow.settings.updateFolder;
    ApiController* job = newCloudJob(Kind::Firmware, model, develStage);
    QThread* thread = m_cloudJobs->thread(Kind::Firmware);
    setFirmwareJob(job, thread);
    connect(job, &ApiController::authenticationFinished, job, &ApiController::requestVersion);
    onCurrentJob(this, *m_cloudJobs, Kind::Firmware, job, &ApiController::checkVersion,
                 [this](QString version, QString features) { checkFirmwareVersion(version, features); });
    // Every version answer is recorded in the cloud, whatever the facade decides.
    connect(job, &ApiController::checkVersion, job, &ApiController::saveSoftwareVersionAWS);
    onCurrentJob(this, *m_cloudJobs, Kind::Firmware, job, &ApiController::networkError, [this] {
        onFirmwareDownloadFailed();
        emit firmwareNetworkError();
        // Only a network error leads to the offline offer; a server error ends the job without it.
        firmwareOfflineCheck();
        deleteFirmwareApiCtl();
    });
    onCurrentJob(this, *m_cloudJobs, Kind::Firmware, job, &ApiController::serverError, [this] {
        onFirmwareDownloadFailed();
        emit firmwareServerError();
        deleteFirmwareApiCtl();
    });
    onCurrentJob(this, *m_cloudJobs, Kind::Firmware, job, &ApiController::softwarePkgAvailable,
                 [this](QByteArray pkg) {
                     // The lambda owns its copy of the package, so the data does not depend on the
                     // job that is released next.
                     requestNewFirmware(pkg);
                     deleteFirmwareApiCtl();
                 });
    stopOn(job, thread, &ApiController::networkError);
    stopOn(job, thread, &ApiController::serverError);
    stopOn(job, thread, &ApiController::softwarePkgAvailable);
    connect(this, &MainController::getFirmware, job, &ApiController::requestSoftwareUrl);
    // The device's values are set while the job's thread is not yet running, so this plain call
    // from the facade's thread cannot collide with the job's own work.
    job->setDeviceInfoValues(shadow.serialNumber, shadow.softwareVersion);
    m_cloudJobs->start(Kind::Firmware);
}

void MainController::downloadFirmware()
{
    // The session is opened before the request goes out, so neither the package nor an error of
    // this download can reach the facade ahead of it.
    m_transfers->firmwareUpdate().beginFirmwareUpdateSession();
    emit getFirmware();
}

void MainController::deleteFirmwareApiCtl()
{
    m_cloudJobs->release(Kind::Firmware);
}

void MainController::checkFirmwareVersion(QString latestVersion, QString newFeatures)
{
    // Without a connected device there is nothing to compare: the answer is dropped.
    const QString device = m_deviceSession->shadow().deviceShadow().softwareVersion;
    if (device.isEmpty())
        return;
    // Both texts go through cleanFirmware before they are compared. When the device is older the
    // job is kept, because downloadFirmware still needs it to fetch the package.
    if (VersionText::compare(VersionText::cleanFirmware(device), VersionText::cleanFirmware(latestVersion),
                             kVersionParts) < 0) {
        emit firmwareAvailable(latestVersion, newFeatures);
        return;
    }
    // The device is equal or newer, so no download will follow and the job can go at once.
    deleteFirmwareApiCtl();
    emit firmwareAvailable(QStringLiteral("upToDate"), QString());
}

void MainController::firmwareOfflineCheck()
{
    const QString device = m_deviceSession->shadow().deviceShadow().softwareVersion;
    // A device at 6.0.3 gets the offline offer; one at 6.0.4 or later does not.
    if (VersionText::compare(device, QStringLiteral("6.0.4"), kVersionParts) < 0)
        emit firmwareOfflineAvailable();
}

// ---------------------------------------------------------------------------
// The language job

void MainController::updateLanguageValidation()
{
    getLanguageValidation();
}

// The job reports a version and a set of flags. checkLanguageVersion decides from the version
// whether to download, and languageValidationAvailable stores the flags and ends the job if no
// download was asked for. Otherwise the job lasts until the database has been installed or an
// error arrives.
void MainController::getLanguageValidation()
{
    ApiController* job = newCloudJob(Kind::Language, ProjectEnums::BVSOLO_DUZURAROV_APP,
                                     m_deviceSession->shadow().deviceShadow().settings.updateFolder);
    QThread* thread = m_cloudJobs->thread(Kind::Language);
    // Cleared for each job, so that a decision taken for an earlier one cannot carry over.
    m_languageDownloadAsked = false;
    connect(job, &ApiController::authenticationFinished, job, &ApiController::requestLanguageValidation);
    onCurrentJob(this, *m_cloudJobs, Kind::Language, job, &ApiController::checkLanguageVersion,
                 [this](QString version) { checkLanguageVersion(version); });
    onCurrentJob(this, *m_cloudJobs, Kind::Language, job, &ApiController::languageValidationAvailable,
                 [this](QJsonObject reply) { languageValidationAvailable(reply); });
    onCurrentJob(this, *m_cloudJobs, Kind::Language, job, &ApiController::languageDatabaseAvailable,
                 [this](QByteArray data) { saveLanguageDatabase(data); });
    onCurrentJob(this, *m_cloudJobs, Kind::Language, job, &ApiController::networkError, [this] {
        emit langNetworkError();
        deleteLangApiCtl();
    });
    onCurrentJob(this, *m_cloudJobs, Kind::Language, job, &ApiController::serverError, [this] {
        emit langServerError();
        deleteLangApiCtl();
    });
    // The loop stops as soon as the database has arrived, but the job itself remains the current
    // one of its kind until the install reports. The version and flag signals are not listed here,
    // since a download request may still follow them.
    stopOn(job, thread, &ApiController::languageDatabaseAvailable);
    stopOn(job, thread, &ApiController::networkError);
    stopOn(job, thread, &ApiController::serverError);
    connect(this, &MainController::getLanguage, job, &ApiController::requestLanguageUrl);
    m_cloudJobs->start(Kind::Language);
}

void MainController::cancelLangUpdate()
{
    m_cloudJobs->cancel(Kind::Language);
}

void MainController::deleteLangApiCtl()
{
    m_cloudJobs->release(Kind::Language);
}

void MainController::checkLanguageVersion(QString latestVersion)
{
    // Only remembered here: the stored version must not change before the matching file is
    // installed.
    m_announcedLanguageVersion = latestVersion;
    // With 1.2 stored, an announced 1.3 asks for the download, while 1.2 or 1.1 does not. The flag
    // has to be set before the flags of the same answer are handled, because that step reads it to
    // decide whether the job ends.
    m_languageDownloadAsked =
        VersionText::compare(m_settings.languageVersion, latestVersion, kLanguageVersionParts) < 0;
    if (m_languageDownloadAsked)
        emit getLanguage();
}

// The same answer's flags follow its version: an up-to-date job ends once they are stored.
void MainController::languageValidationAvailable(QJsonObject languageValidation)
{
    // A code's position in this list is also its index in the stored flags, so the two must keep
    // the same order and length.
    const QStringList codes = LanguageTable::codes();
    for (int i = 0; i < codes.size(); ++i) {
        const QJsonValue flag = languageValidation.value(codes.at(i));
        // Only a JSON true gives 1. A missing code, false, the number 1 or the text "true" all
        // give 0, so a language absent from the reply loses an earlier validation.
        m_settings.languageValidation[i] = flag.isBool() && flag.toBool() ? 1 : 0;
    }
    // Saved before the signal goes out, so whoever reacts to it finds the new flags already
    // stored.
    saveDuzurarovSettings();
    emit getLanguageValidationConfigurationResults(languageValidation);
    if (!m_languageDownloadAsked)
        deleteLangApiCtl();
}

// The version is stored only once the new file is in place, so a failed install is
// tried again at the next start. The download's checks and copies run on a thread of
// their own, and the job ends with them.
void MainController::saveLanguageDatabase(QByteArray dataReceived)
{
    // Kept for the comparison when the install ends, as the job may have been cancelled or
    // replaced by then.
    const quint64 id = m_cloudJobs->id(Kind::Language);
    // The task owns the folder and the data and builds its own installer, so it touches no member
    // of the facade from the other thread.
    m_languageInstall =
        QtConcurrent::run([folder = m_languageDatabase->targetFolder(), data = std::move(dataReceived)] {
            return LanguageDatabaseInstaller(folder).installDownload(data);
        });
    // A copy is needed because a newer job may overwrite the announced version while this install
    // is still running.
    m_languageInstallVersion = m_announcedLanguageVersion;
    m_languageInstallPending = true;
    auto* watcher = new QFutureWatcher<bool>(this);
    connect(watcher, &QFutureWatcher<bool>::finished, this, [this, watcher, id] {
        watcher->deleteLater();
        // The outcome is recorded even if the job is no longer current, since the file may have
        // been replaced all the same. Only the release below depends on the id, so that it cannot
        // hit a newer job.
        languageInstallEnded();
        if (m_cloudJobs->id(Kind::Language) == id)
            deleteLangApiCtl();
    });
    // The future is set after the connection is made, so an install that finishes very quickly is
    // still reported.
    watcher->setFuture(m_languageInstall);
}

// Called when the install reports and at the teardown, which waits for it and where
// its report would no longer be delivered.
void MainController::languageInstallEnded()
{
    // Both callers may arrive for the same install, and the pending flag lets only the first
    // finished call act. A call that comes too early leaves the flag set for the next one. The
    // check also keeps result() below from blocking.
    if (!m_languageInstallPending || !m_languageInstall.isFinished())
        return;
    m_languageInstallPending = false;
    if (m_languageInstall.result())
        setLanguageValidationVersion(m_languageInstallVersion);
    else
        qWarning() << "[Main Controller - saveLanguageDatabase] the translation database was not replaced";
}

// ---------------------------------------------------------------------------
// The support-ticket job

void MainController::sendComplainFormToWrike(QString formData, QString uploadedFilepaths)
{
    // A new ticket is refused instead of replacing the running one, whose results would then be
    // dropped.
    if (m_cloudJobs->has(Kind::Ticket)) {
        qInfo() << "[Main Controller - sendComplainFormToWrike] a ticket is being sent: refused";
        return;
    }
    ApiController* job = newCloudJob(Kind::Ticket, ProjectEnums::BVSOLO_MAX_KERATOMETRY,
                                     m_deviceSession->shadow().deviceShadow().settings.updateFolder);
    QThread* thread = m_cloudJobs->thread(Kind::Ticket);
    // "[]" and the like: the ticket ends with its task.
    const bool withAttachments = uploadedFilepaths.size() >= 11;
    // The length counts characters of the JSON text, not entries: [] has 2 and ends with the task,
    // while ["/a/b.png"] has 12 and ends only when the attachments are done.
    const auto finalSignal = withAttachments ? &ApiController::uploadAttachmentToWrikeFinished
                                             : &ApiController::uploadTaskToWrikeFinished;
    connect(job, &ApiController::authenticationFinished, job, &ApiController::obtainWrikeToken);
    // Both arrive queued, in the order the job sent them.
    auto unanswered = std::make_shared<bool>(false);
    // The two lambdas share one flag, and each ticket has its own. It lives as long as either
    // connection and is touched only in the facade's thread, so it needs no lock.
    onCurrentJob(this, *m_cloudJobs, Kind::Ticket, job, &ApiController::requestUnanswered,
                 [unanswered] { *unanswered = true; });
    onCurrentJob(this, *m_cloudJobs, Kind::Ticket, job, &ApiController::networkError, [this, unanswered] {
        emit ticketNetworkError(*unanswered);
        deleteTechnicalSupportApiCtl();
    });
    // The same scheme as above: a server error that follows attachmentChanged is shown as a
    // changed attachment, any other as a plain server error.
    auto attachmentChanged = std::make_shared<bool>(false);
    onCurrentJob(this, *m_cloudJobs, Kind::Ticket, job, &ApiController::attachmentChanged,
                 [attachmentChanged] { *attachmentChanged = true; });
    onCurrentJob(this, *m_cloudJobs, Kind::Ticket, job, &ApiController::serverError,
                 [this, attachmentChanged] {
                     if (*attachmentChanged)
                         emit ticketAttachmentChanged();
                     else
                         emit ticketServerError();
                     deleteTechnicalSupportApiCtl();
                 });
    // With attachments the finished task is only the first stage, and its signal starts the second
    // one in the job's thread.
    if (withAttachments)
        connect(job, &ApiController::uploadTaskToWrikeFinished, job,
                &ApiController::uploadAttachmentsToWrikeTask);
    onCurrentJob(this, *m_cloudJobs, Kind::Ticket, job, finalSignal, [this] {
        deleteTechnicalSupportApiCtl();
        emit sendComplainFormToWrikeFinishedToQML();
    });
    stopOn(job, thread, &ApiController::networkError);
    stopOn(job, thread, &ApiController::serverError);
    // This must be the signal chosen above. Stopping at the task's end when there are attachments
    // would close the loop before they are sent.
    stopOn(job, thread, finalSignal);
    // Text that is not valid JSON gives an empty object or array here and is not refused at this
    // point. The data is set before the thread starts.
    job->setComplainData(QJsonDocument::fromJson(formData.toUtf8()).object(),
                         QJsonDocument::fromJson(uploadedFilepaths.toUtf8()).array());
    m_cloudJobs->start(Kind::Ticket);
}

void MainController::deleteTechnicalSupportApiCtl()
{
    m_cloudJobs->release(Kind::Ticket);
}

// ---------------------------------------------------------------------------
// The start-up result upload: the reader collects the results not uploaded yet,
// the upload job sends them, and the writer marks them uploaded once the cloud has
// accepted them. Each step is a queued hand-over to the facade; an error leaves the
// results unmarked, so the same ones go at the next start. Nothing of it reaches the
// screens: the outcome is only logged, with counts.

bool MainController::isCloudGatewayConfigured() const
{
    return CloudHosts::fromDeployment().hasGateway();
}

// Consent means the exact value 1 of dataUsagePolicy; 0 or any other value ends the call before a
// database object is created.
void MainController::uploadPatientDbsToAWS()
{
    // The document carries patient data: nothing is read without the user's consent.
    if (m_settings.dataUsagePolicy != 1 || !isCloudGatewayConfigured()) {
        qInfo() << "[Main Controller - uploadPatientDbsToAWS] no consent to data usage or no cloud host:"
                   " nothing is uploaded";
        return;
    }
    // Each kind covers a stage of the chain. The writer is adopted together with the reader and
    // kept to the end, so it also marks the chain as busy between the reader's release and the
    // creation of the upload job.
    if (m_cloudJobs->has(Kind::Upload) || m_cloudJobs->has(Kind::UploadReader) ||
        m_cloudJobs->has(Kind::UploadWriter)) {
        qInfo() << "[Main Controller - uploadPatientDbsToAWS] an upload is under way: refused";
        return;
    }
    auto* reader = new DbController(m_patientsDir);
    QThread* readerThread = m_cloudJobs->adopt(Kind::UploadReader, reader);
    // Adopted now but started only by startUploadMarks, after the cloud has accepted the results.
    // Every path that ends the chain earlier therefore has to release it.
    auto* writer = new DbController(m_patientsDir);
    QThread* writerThread = m_cloudJobs->adopt(Kind::UploadWriter, writer);

    connect(readerThread, &QThread::started, reader, &DbController::obtainPatientDBsToUpload);
    stopOn(reader, readerThread, &DbController::sendDatabaseToUploadToMainController);
    onCurrentJob(this, *m_cloudJobs, Kind::UploadReader, reader,
                 &DbController::sendDatabaseToUploadToMainController,
                 [this](QJsonArray database, QList<int> resultIds) {
                     // The reader is no longer needed: the document and the ids are the lambda's
                     // own copies.
                     deleteDbUploadDbReaderCtl();
                     sendResultsToUpload(database, resultIds);
                 });
    connect(writerThread, &QThread::started, writer, &DbController::markUploadedPatientResults);
    stopOn(writer, writerThread, &DbController::markUploadedPatientResultsFinished);
    onCurrentJob(this, *m_cloudJobs, Kind::UploadWriter, writer,
                 &DbController::markUploadedPatientResultsFinished, [this] { deleteDbUploadDbWriterCtl(); });

    // The main window starts the database's initialisation just before: the reader
    // waits until it has created or migrated the file.
    if (m_dbInitJob && m_dbInitJob->isRunning()) {
        // If the reader has been released or replaced while the initialisation ran, the id no
        // longer matches and nothing is started.
        const quint64 id = m_cloudJobs->id(Kind::UploadReader);
        connect(
            m_dbInitJob, &DatabaseInitJob::ended, this,
            [this, id] {
                if (m_cloudJobs->id(Kind::UploadReader) == id)
                    m_cloudJobs->start(Kind::UploadReader);
            },
            Qt::SingleShotConnection);
        return;
    }
    m_cloudJobs->start(Kind::UploadReader);
}

void MainController::sendResultsToUpload(const QJsonArray& database, const QList<int>& resultIds)
{
    if (database.isEmpty()) {
        qInfo() << "[Main Controller - uploadPatientDbsToAWS] no results to upload";
        // Without this release the idle writer would make each later upload be refused as already
        // under way.
        deleteDbUploadDbWriterCtl();
        return;
    }
    ApiController* job = newCloudJob(Kind::Upload, ProjectEnums::BVSOLO_MAX_KERATOMETRY,
                                     m_deviceSession->shadow().deviceShadow().settings.updateFolder);
    QThread* thread = m_cloudJobs->thread(Kind::Upload);
    connect(job, &ApiController::authenticationFinished, job, &ApiController::uploadPatientDbToAWS);
    // Serves both kinds of error. It gives up the upload job and the waiting writer together, so
    // the marking step is never reached.
    const auto failed = [this] {
        qWarning() << "[Main Controller - uploadPatientDbsToAWS] the upload failed: the results stay"
                      " to be sent at the next start";
        deleteUploadPatientDbCtl();
        deleteDbUploadDbWriterCtl();
    };
    onCurrentJob(this, *m_cloudJobs, Kind::Upload, job, &ApiController::networkError, failed);
    onCurrentJob(this, *m_cloudJobs, Kind::Upload, job, &ApiController::serverError, failed);
    // The ids captured are those the reader delivered with this document, so a result stored
    // during the upload is not marked by mistake.
    onCurrentJob(this, *m_cloudJobs, Kind::Upload, job, &ApiController::uploadPatientDbFinished,
                 [this, resultIds] {
                     deleteUploadPatientDbCtl();
                     markUploadedResults(resultIds);
                 });
    stopOn(job, thread, &ApiController::networkError);
    stopOn(job, thread, &ApiController::serverError);
    stopOn(job, thread, &ApiController::uploadPatientDbFinished);
    qInfo() << "[Main Controller - uploadPatientDbsToAWS] sending" << resultIds.size() << "results";
    job->setDatabaseToUpload(database);
    m_cloudJobs->start(Kind::Upload);
}

void MainController::markUploadedResults(const QList<int>& resultIds)
{
    // While the worker still checks the file whole the marks wait for its outcome there.
    if (m_dbWorker)
        m_dbWorker->afterWholeCheck(this, [this, resultIds] { startUploadMarks(resultIds); });
    else
        startUploadMarks(resultIds);
}

void MainController::startUploadMarks(const QList<int>& resultIds)
{
    // Looked up again rather than remembered, since the writer may have been released during the
    // wait. The cast gives null when there is no job, and then nothing is marked.
    auto* writer = qobject_cast<DbController*>(m_cloudJobs->job(Kind::UploadWriter));
    if (!writer)
        return;
    // Tested just before writing, as the state of the database may have changed since the results
    // were read. Results left unmarked are collected again at the next start, although the cloud
    // has already accepted them.
    if (patientDatabaseFault() != ProjectEnums::STORAGE_OK) {
        qWarning() << "[Main Controller - uploadPatientDbsToAWS] accepted, but the patient database cannot be"
                      " used: the results stay marked as not uploaded";
        deleteDbUploadDbWriterCtl();
        return;
    }
    qInfo() << "[Main Controller - uploadPatientDbsToAWS] accepted: marking" << resultIds.size()
            << "results uploaded";
    // The ids must be in place before start, because the thread's started signal leads directly to
    // markUploadedPatientResults.
    writer->setResultIdsToMarkUploaded(resultIds);
    m_cloudJobs->start(Kind::UploadWriter);
}

void MainController::deleteUploadPatientDbCtl()
{
    m_cloudJobs->release(Kind::Upload);
}

void MainController::deleteDbUploadDbReaderCtl()
{
    m_cloudJobs->release(Kind::UploadReader);
}

// Reached after the marks are written, but also when there is nothing to upload, when the upload
// fails and when the database cannot be used.
void MainController::deleteDbUploadDbWriterCtl()
{
    m_cloudJobs->release(Kind::UploadWriter);
}
