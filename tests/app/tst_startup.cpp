// Starts the real program the way the README does (offscreen, fresh data folder)
// and checks what a first start leaves behind.
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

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
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(db), 20000);
        QTRY_VERIFY_WITH_TIMEOUT(
            QFile::exists(data + "/patients/Databases/4994a8ffeba4ac3140beb89e8d41f174.ini"), 5000);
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
