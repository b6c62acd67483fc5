// Starts the real program the way the README does (offscreen, fresh data folder)
// and checks what a first start leaves behind.
#include "fullfolder.h"
#include "olderdatabase.h"
#include "waitfor.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSettings>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <memory>
#include <sys/resource.h>

class TestStartup : public QObject
{
    Q_OBJECT
private:
    static QProcessEnvironment environmentFor(const QTemporaryDir& dir)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("XDG_DATA_HOME", dir.filePath("data"));
        env.insert("XDG_CONFIG_HOME", dir.filePath("config"));
        env.insert("XDG_CACHE_HOME", dir.filePath("cache"));
        env.insert("QT_QPA_PLATFORM", "offscreen");
        return env;
    }

    static QByteArray fileHash(const QString& path)
    {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256);
    }

    // The program's file-size limit (ulimit -f), with SIGXFSZ at its default action, as a
    // child of a shell starts.
    static void limitFileSize(QProcess& app, rlim_t bytes)
    {
        app.setChildProcessModifier([bytes] {
            std::signal(SIGXFSZ, SIG_DFL);
            rlimit limit{};
            getrlimit(RLIMIT_FSIZE, &limit);
            limit.rlim_cur = bytes;
            setrlimit(RLIMIT_FSIZE, &limit);
        });
    }

    // A runtime folder in `dir`, so that Qt makes none in the temporary folder.
    static QString runtimeFolder(const QTemporaryDir& dir)
    {
        const QString folder = dir.filePath("runtime");
        QDir().mkpath(folder);
        QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        return folder;
    }

    // Every file under `folder` with its size, one a line.
    static QStringList filesUnder(const QString& folder)
    {
        QStringList files;
        for (QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
             it.hasNext();) {
            it.next();
            files << it.filePath() + ' ' + QString::number(it.fileInfo().size());
        }
        return files;
    }

    // Starts the program in `env`, its log gathered in `log`.
    static void start(QProcess& app, const QProcessEnvironment& env, QByteArray& log)
    {
        app.setProcessEnvironment(env);
        QObject::connect(&app, &QProcess::readyReadStandardError, &app,
                         [&app, &log] { log += app.readAllStandardError(); });
        app.start(APP_EXECUTABLE, {});
    }

    // Starts the program on `dir`, its log gathered in `log`.
    static void start(QProcess& app, const QTemporaryDir& dir, QByteArray& log)
    {
        start(app, environmentFor(dir), log);
    }

private slots:
    void firstStartPreparesDataAndKeepsRunning()
    {
        QTemporaryDir dir;
        QProcess app;
        app.setProcessEnvironment(environmentFor(dir));
        app.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        app.start(APP_EXECUTABLE, {});
        QVERIFY(app.waitForStarted());

        const QString data = dir.filePath("data/Brenvik-Solo-Duzurarov");
        const QString db = data + "/patients/Databases/4994a8ffeba4ac3140beb89e8d41f174.sqlite";
        WAIT_VERIFY(QFile::exists(db), 20000);
        WAIT_VERIFY(QFile::exists(data + "/patients/Databases/4994a8ffeba4ac3140beb89e8d41f174.ini"), 5000);
        for (const char* sub : {"bluetooth", "detailedResults", "pdfReport", "deviceLogs"})
            QVERIFY2(QDir(data + '/' + sub).exists(), sub);

        QSettings ini(data + "/settings/settings.ini", QSettings::IniFormat);
        QCOMPARE(ini.childGroups().size(), 5);

        // Still running once the window is up.
        QVERIFY(!app.waitForFinished(3000));
        QCOMPARE(app.state(), QProcess::Running);
        app.terminate();
        QVERIFY(app.waitForFinished(10000));
    }

    // A start, and the saves it makes, keep the entries of settings.ini that the program
    // does not write: a section added by hand, a key of another version.
    void aStartKeepsTheSettingsTheProgramDoesNotWrite()
    {
        QTemporaryDir dir;
        const QString data = dir.filePath("data/Brenvik-Solo-Duzurarov");
        const QString settings = data + "/settings/settings.ini";
        QVERIFY(QDir().mkpath(data + "/settings"));
        {
            QFile file(settings);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(
                "[HAND_ADDED]\nNOTE=kept by hand\n[GENERAL_CONFIGURATION]\nLANGUAGE=FR\nFUTURE_KEY=7\n");
        }
        QByteArray log;
        {
            QProcess app;
            start(app, dir, log);
            QVERIFY(app.waitForStarted());
            // The screens store the language they show: every key is written then.
            WAIT_VERIFY2(QSettings(settings, QSettings::IniFormat).childGroups().contains("SCREENING"),
                         log.constData(), 30000);
            app.terminate();
            QVERIFY(app.waitForFinished(20000));
        }
        const QSettings ini(settings, QSettings::IniFormat);
        QCOMPARE(ini.value("HAND_ADDED/NOTE").toString(), QString("kept by hand"));
        QCOMPARE(ini.value("GENERAL_CONFIGURATION/FUTURE_KEY").toInt(), 7);
        QCOMPARE(ini.value("GENERAL_CONFIGURATION/LANGUAGE").toString(), QString("FR"));
    }

    // The settings folder cannot be made (a file holds its name, which no rights get
    // round): the program says so in a message box and ends only once it is answered.
    void settingsThatCannotBeCreatedAreShownBeforeTheExit()
    {
        QTemporaryDir dir;
        const QString settings = dir.filePath("data/Brenvik-Solo-Duzurarov/settings");
        QVERIFY(QDir().mkpath(QFileInfo(settings).absolutePath()));
        QFile placeholder(settings);
        QVERIFY(placeholder.open(QIODevice::WriteOnly));
        placeholder.close();
        QProcess app;
        app.setProcessEnvironment(environmentFor(dir));
        app.start(APP_EXECUTABLE, {});
        QVERIFY(app.waitForStarted());
        // Today's program ended at once with 255; now the box waits for the user.
        const bool ended = app.waitForFinished(8000);
        const QByteArray errors = app.readAllStandardError();
        QVERIFY2(!ended, errors.constData());
        QVERIFY2(errors.contains("could not create"), errors.constData());
        app.kill();
        QVERIFY(app.waitForFinished(10000));
        QVERIFY(QFileInfo(settings).isFile());
        QCOMPARE(QFileInfo(settings).size(), 0);
    }

    // A first start into a data home whose disk is full leaves no empty or cut file under
    // the names of the settings, the translation database, its description file and the
    // screening guidelines, and the log says why each could not be written. settings.ini
    // cannot be made: the program says so before it ends; the end of the session while the
    // message is open ends it within moments, and its temporary folder goes with it. The
    // next start with room writes each whole.
    void aFirstStartOnAFullDiskLeavesNoEmptyFile()
    {
        QTemporaryDir dir;
        FullFolder full({}, 0, 16 * 1024 * 1024);
        if (!full.isFull())
            QSKIP(qPrintable(full.whyNot()));
        const QString data = full.filePath("Brenvik-Solo-Duzurarov");
        const QString settings = data + "/settings/settings.ini";
        const QString translations = data + "/patients/Databases/4994a8ffeba4ac3140beb89e8d41f174.sqlite";
        const QString description = data + "/patients/Databases/4994a8ffeba4ac3140beb89e8d41f174.ini";
        const QString screening = data + "/screening/screening.json";
        QProcessEnvironment env = environmentFor(dir);
        env.insert("XDG_DATA_HOME", full.path());
        // The program's own copy of the translations goes there while it cannot install them.
        QVERIFY(QDir().mkpath(dir.filePath("tmp")));
        env.insert("TMPDIR", dir.filePath("tmp"));
        env.insert("XDG_RUNTIME_DIR", runtimeFolder(dir));
        const auto run = [&env](QProcess& app, QByteArray& log) {
            start(app, env, log);
        };

        QByteArray log;
        {
            QProcess app;
            run(app, log);
            QVERIFY(app.waitForStarted());
            // An empty settings.ini let the program go on as far as the screening file.
            TestWait::until([&] { return log.contains("could not create") || QFile::exists(screening); },
                            30000);
            // The message waits for the user; the end of the session ends it all the same,
            // and the program's own copy of the translations goes with it.
            QVERIFY2(!app.waitForFinished(1000), log.constData());
            QVERIFY(::kill(pid_t(app.processId()), SIGTERM) == 0);
            QVERIFY2(app.waitForFinished(10000), log.constData());
            QCOMPARE(app.exitStatus(), QProcess::NormalExit);
            QCOMPARE(app.exitCode(), 255);
        }
        QVERIFY2(log.contains("received: the program ends"), log.constData());
        QCOMPARE(QDir(dir.filePath("tmp"))
                     .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot)
                     .join(' '),
                 QString());
        const QStringList written = filesUnder(data);
        for (const QString& file : {settings, translations, description, screening})
            QVERIFY2(!QFile::exists(file), qPrintable(written.join('\n')));
        for (const QString& line :
             {"could not create " + settings + ": the disk is full",
              "Could not write the translation database " + translations + ": the disk is full",
              "Could not write the database description " + description + ": the disk is full"})
            QVERIFY2(log.contains(line.toUtf8()), log.constData());

        QVERIFY(full.makeRoom());
        log.clear();
        {
            QProcess app;
            run(app, log);
            QVERIFY(app.waitForStarted());
            // The patient database is made once the window is up.
            WAIT_VERIFY2(QFile::exists(data + "/patients/Databases/1fc772e13bdba3fa5e142a8e26d9c21c.sqlite"),
                         log.constData(), 30000);
            app.terminate();
            QVERIFY(app.waitForFinished(20000));
        }
        QCOMPARE(QSettings(settings, QSettings::IniFormat).childGroups().size(), 5);
        QFile descriptionFile(description);
        QVERIFY(descriptionFile.open(QIODevice::ReadOnly));
        QVERIFY(descriptionFile.readAll().contains("Name=Language"));
        QFile screeningFile(screening);
        QVERIFY(screeningFile.open(QIODevice::ReadOnly));
        QVERIFY(!QJsonDocument::fromJson(screeningFile.readAll()).object().isEmpty());
        {
            QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "translations");
            db.setDatabaseName(translations);
            db.setConnectOptions("QSQLITE_OPEN_READONLY");
            QVERIFY(db.open());
            QSqlQuery query(db);
            QVERIFY(query.exec("PRAGMA quick_check") && query.next());
            QCOMPARE(query.value(0).toString(), QString("ok"));
            QVERIFY(db.tables().contains("TechnicalSupport"));
        }
        QSqlDatabase::removeDatabase("translations");
    }

    // A first start into a data home with room for one small file, not for the files a
    // save of the settings makes at once: the message and the log of each save name the
    // full disk.
    void aFirstStartWithoutRoomForTheSettingsNamesTheFullDisk()
    {
        QTemporaryDir dir;
        FullFolder full({}, 4096, 16 * 1024 * 1024);
        if (!full.isFull())
            QSKIP(qPrintable(full.whyNot()));
        const QString settings = full.filePath("Brenvik-Solo-Duzurarov/settings/");
        QVERIFY(QDir().mkpath(dir.filePath("tmp")));
        QProcessEnvironment env = environmentFor(dir);
        env.insert("XDG_DATA_HOME", full.path());
        env.insert("TMPDIR", dir.filePath("tmp"));
        QProcess app;
        QByteArray log;
        start(app, env, log);
        QVERIFY(app.waitForStarted());
        WAIT_VERIFY2(log.contains("The program cannot start") || app.state() != QProcess::Running,
                     log.constData(), 30000);
        QVERIFY(::kill(pid_t(app.processId()), SIGTERM) == 0);
        QVERIFY2(app.waitForFinished(10000), log.constData());
        for (const QByteArray& line :
             {"could not write " + settings.toUtf8() + "settings.ini: the disk is full",
              "could not create " + settings.toUtf8() + "settings.ini: the disk is full"})
            QVERIFY2(log.contains(line), log.constData());
        QVERIFY2(!log.contains("could not be read back"), log.constData());
        QVERIFY2(log.contains("The program will close. The disk is full. " + settings.toUtf8()),
                 log.constData());
    }

    // A first start with room for the small files but not for the translation database,
    // neither where it is installed nor in the temporary folder: the screens would have
    // no text at all. The program says so, in English, with the cause, before any screen
    // is made, and ends when the message is answered or the session ends; the database is
    // not made under its name, not even empty, and the temporary folder is left empty. The
    // next start with room installs it as a first start does.
    void aFirstStartWithoutRoomForTheTranslationsSaysSoAndEnds_data()
    {
        QTest::addColumn<QString>("place"); // shared, temporaryFull, limit
        QTest::addColumn<qint64>("limit");  // the file-size limit of "limit"
        QTest::addColumn<QString>("cause");
        const QString full = "The disk is full.";
        const QString tooLarge = "The file is larger than the system allows.";
        QTest::newRow("one small disk for the data and the temporary folder") << "shared" << 0ll << full;
        QTest::newRow("the temporary folder full") << "temporaryFull" << 0ll << full;
        QTest::newRow("file-size limit of 100 KiB") << "limit" << 100ll * 1024 << tooLarge;
        QTest::newRow("file-size limit of 400 KiB") << "limit" << 400ll * 1024 << tooLarge;
    }
    void aFirstStartWithoutRoomForTheTranslationsSaysSoAndEnds()
    {
        QFETCH(QString, place);
        QFETCH(qint64, limit);
        QFETCH(QString, cause);
        constexpr qint64 kRoom = 350 * 1024; // the translation database takes more than 500 KiB
        QTemporaryDir dir;
        std::unique_ptr<FullFolder> dataDisk;
        std::unique_ptr<FullFolder> temporaryDisk;
        QString home = dir.filePath("data");
        QString temporary = dir.filePath("tmp");
        if (place != "limit") {
            dataDisk = std::make_unique<FullFolder>(QMap<QString, QByteArray>(), kRoom, 8 * 1024 * 1024);
            if (!dataDisk->isFull())
                QSKIP(qPrintable(dataDisk->whyNot()));
            home = dataDisk->filePath("data");
            temporary = dataDisk->filePath("tmp");
            if (place == "temporaryFull") {
                temporaryDisk = std::make_unique<FullFolder>();
                QVERIFY(temporaryDisk->isFull());
                temporary = temporaryDisk->path();
            }
        }
        QVERIFY(QDir().mkpath(home) && QDir().mkpath(temporary));
        const QString data = home + "/Brenvik-Solo-Duzurarov";
        const QString databases = data + "/patients/Databases";
        const QString translations = databases + "/4994a8ffeba4ac3140beb89e8d41f174.sqlite";
        QProcessEnvironment env = environmentFor(dir);
        env.insert("XDG_DATA_HOME", home);
        env.insert("TMPDIR", temporary);
        env.insert("XDG_RUNTIME_DIR", runtimeFolder(dir));
        const auto run = [&env](QProcess& app, QByteArray& log, qint64 limit) {
            if (limit > 0)
                limitFileSize(app, rlim_t(limit));
            start(app, env, log);
        };

        QByteArray log;
        {
            QProcess app;
            run(app, log, limit);
            QVERIFY(app.waitForStarted());
            const QByteArray shown = "The program cannot start and ends: The program's texts could not be "
                                     "installed in this folder. The program will close. " +
                                     cause.toUtf8() + ' ' + databases.toUtf8();
            WAIT_VERIFY2(log.contains(shown) || app.state() != QProcess::Running, log.constData(), 30000);
            QVERIFY2(log.contains(shown), log.constData());
            // The message waits for the user; the screens are never made.
            QVERIFY2(!app.waitForFinished(1000), log.constData());
            QVERIFY(::kill(pid_t(app.processId()), SIGTERM) == 0);
            QVERIFY2(app.waitForFinished(10000), log.constData());
            QCOMPARE(app.exitStatus(), QProcess::NormalExit);
            QCOMPARE(app.exitCode(), 255);
        }
        QVERIFY2(!log.contains("no such table"), log.constData());
        const QStringList left = filesUnder(home);
        QVERIFY2(!QFile::exists(translations), qPrintable(left.join('\n')));
        for (const QString& file : left)
            QVERIFY2(!file.endsWith(" 0"), qPrintable(left.join('\n')));
        QStringList temporaryFiles =
            QDir(temporary).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
        temporaryFiles.removeAll(".filler"); // what makes that disk full
        QCOMPARE(temporaryFiles.join(' '), QString());

        if (dataDisk)
            QVERIFY(dataDisk->makeRoom());
        if (temporaryDisk)
            QVERIFY(temporaryDisk->makeRoom());
        log.clear();
        {
            QProcess app;
            run(app, log, 0);
            QVERIFY(app.waitForStarted());
            // The patient database is made once the window is up.
            WAIT_VERIFY2(QFile::exists(databases + "/1fc772e13bdba3fa5e142a8e26d9c21c.sqlite"),
                         log.constData(), 30000);
            app.terminate();
            QVERIFY(app.waitForFinished(20000));
        }
        QVERIFY2(log.contains("Translation database installed at"), log.constData());
        {
            QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "translations");
            db.setDatabaseName(translations);
            db.setConnectOptions("QSQLITE_OPEN_READONLY");
            QVERIFY(db.open());
            QVERIFY(db.tables().contains("Languages"));
        }
        QSqlDatabase::removeDatabase("translations");
    }

    // A first start that cannot install the translation database in the data home, with a
    // temporary folder that has room for one copy of it but not two: the program reads its
    // own copy there (checked against itself, not against a second copy) and starts, and
    // its end removes that copy.
    void aTemporaryFolderWithRoomForOneCopyServesTheTexts()
    {
        QTemporaryDir dir;
        FullFolder dataDisk({}, 350 * 1024, 8 * 1024 * 1024);
        FullFolder temporaryDisk({}, 800 * 1024, 8 * 1024 * 1024);
        if (!dataDisk.isFull() || !temporaryDisk.isFull())
            QSKIP(qPrintable(dataDisk.whyNot()));
        QProcessEnvironment env = environmentFor(dir);
        env.insert("XDG_DATA_HOME", dataDisk.path());
        env.insert("TMPDIR", temporaryDisk.path());
        env.insert("XDG_RUNTIME_DIR", runtimeFolder(dir));
        QProcess app;
        QByteArray log;
        start(app, env, log);
        QVERIFY(app.waitForStarted());
        // The patient database is made once the window is up.
        WAIT_VERIFY2(QFile::exists(dataDisk.filePath("Brenvik-Solo-Duzurarov/patients/Databases/"
                                                     "1fc772e13bdba3fa5e142a8e26d9c21c.sqlite")) ||
                         app.state() != QProcess::Running,
                     log.constData(), 30000);
        QCOMPARE(app.state(), QProcess::Running);
        app.terminate();
        QVERIFY(app.waitForFinished(20000));
        QVERIFY2(log.contains("the translations are read from the program's own copy"), log.constData());
        QVERIFY2(!log.contains("cannot start") && !log.contains("no such table"), log.constData());
        QStringList temporaryFiles =
            QDir(temporaryDisk.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
        temporaryFiles.removeAll(".filler"); // what makes that disk full
        QCOMPARE(temporaryFiles.join(' '), QString());
    }

    // A file-size limit (ulimit -f) far below the translation database it installs: the
    // start's writes fail instead of the system ending the program with SIGXFSZ, which a
    // child starts with at its default action as under a shell.
    void aFileSizeLimitNeverEndsTheProgram()
    {
        QTemporaryDir dir;
        QProcess app;
        app.setProcessEnvironment(environmentFor(dir));
        limitFileSize(app, 64 * 1024);
        QByteArray log;
        start(app, dir, log);
        QVERIFY(app.waitForStarted());
        const bool ended = app.waitForFinished(8000);
        QVERIFY2(!ended, qPrintable(QStringLiteral("exit status %1, code %2\n%3")
                                        .arg(int(app.exitStatus()))
                                        .arg(app.exitCode())
                                        .arg(QString::fromLocal8Bit(log))));
        QVERIFY(::kill(pid_t(app.processId()), SIGTERM) == 0);
        QVERIFY(app.waitForFinished(20000));
        QCOMPARE(app.exitStatus(), QProcess::NormalExit);
    }

    // Logging out of the desktop (SIGTERM) and the terminal's interrupt (SIGINT) end the
    // program as its Quit does: through its teardown, with the exit code of a Quit.
    void terminationSignalsEndTheProgramAsItsQuitDoes_data()
    {
        QTest::addColumn<int>("signalNumber");
        QTest::newRow("SIGTERM") << int(SIGTERM);
        QTest::newRow("SIGINT") << int(SIGINT);
    }
    void terminationSignalsEndTheProgramAsItsQuitDoes()
    {
        QFETCH(int, signalNumber);
        QTemporaryDir dir;
        QProcess app;
        app.setProcessEnvironment(environmentFor(dir));
        app.start(APP_EXECUTABLE, {});
        QVERIFY(app.waitForStarted());
        const QString data = dir.filePath("data/Brenvik-Solo-Duzurarov");
        // The patient database is made once the window is up.
        WAIT_VERIFY(QFile::exists(data + "/patients/Databases/1fc772e13bdba3fa5e142a8e26d9c21c.sqlite"),
                    20000);
        QVERIFY(::kill(pid_t(app.processId()), signalNumber) == 0);
        QVERIFY(app.waitForFinished(20000));
        const QByteArray errors = app.readAllStandardError();
        QCOMPARE(app.exitStatus(), QProcess::NormalExit);
        QCOMPARE(app.exitCode(), 0);
        QVERIFY2(errors.contains("received: the program ends"), errors.constData());
        // The last connection's close folds the write-ahead log into the file.
        QVERIFY(!QFile::exists(data + "/patients/Databases/1fc772e13bdba3fa5e142a8e26d9c21c.sqlite-wal"));
    }

    // Ending the program (SIGTERM) while it migrates an older patient database ends the
    // migration within moments: it is interrupted and rolled back, the file keeps its
    // older content byte for byte, and the next start migrates it. The file is large
    // enough that a migration that went on after the signal could not let the program
    // end within the bound: the next start's migration, timed, shows it.
    void programEndDuringAMigrationEndsItAndTheNextStartMigrates()
    {
        constexpr int kResults = 400000;
        constexpr int kEndBoundMs = 3000;
        QTemporaryDir dir;
        const QString data = dir.filePath("data/Brenvik-Solo-Duzurarov");
        const QString db = data + "/patients/Databases/1fc772e13bdba3fa5e142a8e26d9c21c.sqlite";
        QVERIFY(QDir().mkpath(QFileInfo(db).absolutePath()));
        QVERIFY(OlderDatabase::write(db, kResults, OlderDatabase::Kind::HalfCurrent));
        const QByteArray before = fileHash(db);

        QByteArray log;
        {
            QProcess app;
            start(app, dir, log);
            QVERIFY(app.waitForStarted());
            WAIT_VERIFY2(log.contains("Migrating the patient database"), log.constData(), 60000);
            QElapsedTimer sinceTheSignal;
            QVERIFY(::kill(pid_t(app.processId()), SIGTERM) == 0);
            sinceTheSignal.start();
            QVERIFY2(app.waitForFinished(kEndBoundMs), log.constData());
            qInfo() << "the program ended" << sinceTheSignal.elapsed() << "ms after SIGTERM";
            log += app.readAllStandardError();
            QCOMPARE(app.exitStatus(), QProcess::NormalExit);
            QCOMPARE(app.exitCode(), 0);
        }
        QVERIFY2(log.contains("The migration was interrupted by the program's end"), log.constData());
        QVERIFY2(!log.contains("migration failed") && !log.contains("did not end in time"), log.constData());
        QCOMPARE(fileHash(db), before);
        QVERIFY(!QFile::exists(db + "-journal"));

        log.clear();
        {
            QProcess app;
            start(app, dir, log);
            QVERIFY(app.waitForStarted());
            WAIT_VERIFY2(log.contains("Migrating the patient database"), log.constData(), 60000);
            QElapsedTimer migration;
            migration.start();
            WAIT_VERIFY2(log.contains("The patient database was migrated"), log.constData(), 240000);
            const qint64 migrationMs = migration.elapsed();
            qInfo() << "the whole migration took" << migrationMs << "ms";
            QVERIFY2(migrationMs > 2 * kEndBoundMs,
                     qPrintable(QStringLiteral("a migration of %1 ms is too short to tell one that was "
                                               "interrupted from one that ran to its end")
                                    .arg(migrationMs)));
            app.terminate();
            QVERIFY2(app.waitForFinished(10000), log.constData());
            QCOMPARE(app.exitCode(), 0);
        }
        {
            QSqlDatabase connection = QSqlDatabase::addDatabase("QSQLITE", "migrated");
            connection.setDatabaseName(db);
            QVERIFY(connection.open());
            QSqlQuery query(connection);
            QVERIFY(query.exec("SELECT (SELECT last_migration FROM __migrations), COUNT(*) FROM results"));
            QVERIFY(query.next());
            QCOMPARE(query.value(0).toString(), QString("002"));
            QCOMPARE(query.value(1).toInt(), kResults);
        }
        QSqlDatabase::removeDatabase("migrated");
    }

    void brokenMainDocumentEndsWithMinusOne()
    {
        QTemporaryDir dir;
        QProcess app;
        app.setProcessEnvironment(environmentFor(dir));
        app.start(BROKEN_APP_EXECUTABLE, {});
        QVERIFY(app.waitForStarted());
        QVERIFY(app.waitForFinished(30000));
        QCOMPARE(app.exitStatus(), QProcess::NormalExit);
        QCOMPARE(app.exitCode(), 255);
    }
};

QTEST_GUILESS_MAIN(TestStartup)
#include "tst_startup.moc"
