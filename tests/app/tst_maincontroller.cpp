/*
 * Exercises MainController the way the screens use it, through calls, properties and signals, and
 * compares the answers with what is really on disk. Most tests build a TestEnvironment, then a
 * controller, then a QSignalSpy on the signal that carries the answer. Where values must outlast
 * the program, a second controller is built on the same environment and asked again. A large part
 * covers failure: folders are locked, disks filled or file sizes limited around a single call, and
 * the older file must come through unchanged. File names and version comparison are tested without
 * a controller.
 */
#include "filesizelimit.h"
#include "fullfolder.h"
#include "maincontroller.h"
#include "screenfileurls.h"
#include "testenvironment.h"
#include "unwritablefolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QSignalSpy>
#include <QTest>
#include <QUrl>

#include <optional>

#ifdef Q_OS_LINUX
#include <sys/fsuid.h>
#include <unistd.h>
#endif

namespace {
// Base name shared by the database file and the .ini file beside it in patients/Databases.
const QString kStem = QStringLiteral("4994a8ffeba4ac3140beb89e8d41f174");

// Gives an empty array for a file that cannot be opened too, so the callers compare with bytes
// that are not empty.
QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Makes a folder read-only while it lives. Root writes anywhere, so a test run as
// root checks with the file-system rights of an ordinary user meanwhile.
class ReadOnlyFolder
{
public:
    // The old permissions are read in the initialiser list, before the body changes them, so that
    // the destructor can put them back.
    explicit ReadOnlyFolder(const QString& path)
        : m_path(path)
        , m_permissions(QFile::permissions(path))
    {
        // Reading and entering stay allowed, but without the write bits no entry of the folder can
        // be created, renamed or removed.
        QFile::setPermissions(path, QFile::ReadOwner | QFile::ExeOwner | QFile::ReadGroup | QFile::ExeGroup |
                                        QFile::ReadOther | QFile::ExeOther);
#ifdef Q_OS_LINUX
        // setfsuid changes only the id used for file access. The effective id stays 0, so the same
        // test in the destructor still recognises a run as root.
        if (geteuid() == 0)
            setfsuid(65534);
#endif
    }
    // The order matters: the file-system id goes back to root first, because the ordinary user
    // does not own the folder and could not change its permissions.
    ~ReadOnlyFolder()
    {
#ifdef Q_OS_LINUX
        if (geteuid() == 0)
            setfsuid(0);
#endif
        QFile::setPermissions(m_path, m_permissions);
    }

private:
    QString m_path;
    // What the folder had before the lock, not what it has while the object lives.
    QFile::Permissions m_permissions;
};
} // namespace

// A failing QVERIFY or QCOMPARE returns from the slot at once. Whatever must be undone in any
// case, such as a locked folder, is therefore left to a destructor.
class TestMainController : public QObject
{
    Q_OBJECT
private slots:
    // The constructor alone has to prepare everything checked here; no other call comes before the
    // checks.
    void firstStartPreparesTheDataFolders()
    {
        TestEnvironment env;
        MainController controller;
        const QString base = env.appDataDir();
        for (const char* sub :
             {"bluetooth", "patients", "detailedResults", "pdfReport", "settings", "deviceLogs"})
            QVERIFY2(QDir(base + '/' + sub).exists(), sub);
        QCOMPARE(controller.getPatientsDir(), base + "/patients");
        // The URL of this folder ends in a slash, so a file name can be appended directly, while
        // getPatientsDir returns its path without one.
        QCOMPARE(QUrl(controller.detailedResultsFolderUrl()).toLocalFile(), base + "/detailedResults/");
        QVERIFY(QFile::exists(base + "/patients/Databases/" + kStem + ".sqlite"));
        QVERIFY(QFile::exists(base + "/patients/Databases/" + kStem + ".ini"));

        // A separate QSettings object reads the file itself, so the check does not rest on values
        // the controller holds in memory.
        QSettings ini(base + "/settings/settings.ini", QSettings::IniFormat);
        QCOMPARE(ini.value("DISPLAY_CONFIGURATION/KERATOMETRIC_INDEX").toInt(), 3);
        QCOMPARE(controller.getDatabaseStatus(), int(ProjectEnums::SYNCED));
        QVERIFY(controller.isNoLocalAdapterAvailable());
    }

    void settingsFolderWithoutSettingsFileStartsFromDefaults()
    {
        TestEnvironment env;
        // The folder is made before the controller, which must not take its presence as a sign
        // that the settings were already written.
        QVERIFY(QDir().mkpath(env.appDataDir() + "/settings"));
        MainController controller;
        QVERIFY(QFile::exists(controller.settingsFilePath()));
        QCOMPARE(controller.settings().units.axisPrecision, 1);
        QCOMPARE(controller.settings().units.keratometryIndex, 3);
    }

    void unitOptionsPersistAcrossStarts()
    {
        TestEnvironment env;
        {
            MainController controller;
            QSignalSpy stored(&controller, &MainController::setUnitDisplayConfigurationResults);
            // The arguments are, in order: diopter precision, axis precision, cylinder notation,
            // eye notation, keratometry unit, keratometry index, match current device and VA
            // notation. Being plain integers, two swapped ones would still compile.
            controller.setUnitDisplayConfiguration(2, 0, 1, 1, 1, 4, 1, 3);
            QCOMPARE(stored.count(), 1);
        }
        // The first controller is gone by now, so the values can reach this one only through the
        // settings file.
        MainController restarted;
        QSignalSpy spy(&restarted, &MainController::getUnitDisplayConfigurationResults);
        // The answer comes as a signal during the call, so the spy has it on the next line without
        // an event loop.
        restarted.getUnitDisplayOptions();
        QCOMPARE(spy.count(), 1);
        const QJsonObject o = spy.first().first().toJsonObject();
        QCOMPARE(restarted.property("unitDisplayOptions").toJsonObject(), o);
        QCOMPARE(o.value("DiopterPrecision").toInt(), 2);
        QCOMPARE(o.value("AxisPrecision").toInt(), 0);
        QCOMPARE(o.value("CylinderNotation").toInt(), 1);
        QCOMPARE(o.value("EyeNotation").toInt(), 1);
        QCOMPARE(o.value("KeratometryUnit").toInt(), 1);
        QCOMPARE(o.value("KeratometryIndex").toInt(), 4);
        QCOMPARE(o.value("MatchCurrentDevice").toInt(), 1);
        QCOMPARE(o.value("VaNotation").toInt(), 3);
    }

    void languageOptionsAndValidation()
    {
        TestEnvironment env;
        MainController controller;
        // An empty object still gives the full list of 17 languages in a fixed order, each marked
        // as not valid.
        const QVariantList empty = controller.buildLanguageOptions(QJsonObject());
        QCOMPARE(empty.size(), 17);
        QCOMPARE(empty.first().toMap().value("value").toString(), QString("English"));
        QCOMPARE(empty.last().toMap().value("value").toString(), QString("Danish"));
        for (const QVariant& entry : empty)
            QVERIFY(!entry.toMap().value("valid").toBool());

        // Only a JSON true counts as valid.
        const QVariantList mixed =
            controller.buildLanguageOptions(QJsonObject{{"EN", true}, {"ES", 1}, {"NL", "true"}});
        QVERIFY(mixed[0].toMap().value("valid").toBool());
        QVERIFY(!mixed[1].toMap().value("valid").toBool());
        QVERIFY(!mixed[2].toMap().value("valid").toBool());

        // One flag for each of the 17 languages, with EN first. Only that one is set, so a shifted
        // order would show in the checks below.
        controller.setLanguageValidationConfiguration(1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
        QSignalSpy spy(&controller, &MainController::getLanguageValidationConfigurationResults);
        controller.getLanguageValidationOptions();
        const QJsonObject flags = spy.first().first().toJsonObject();
        QCOMPARE(flags.size(), 17);
        // toBool() gives false for anything that is not a JSON boolean, so this also shows that
        // the flag is sent as a real true, the only form buildLanguageOptions accepts.
        QCOMPARE(flags.value("EN").toBool(), true);
        QCOMPARE(flags.value("DK").toBool(), false);

        QSignalSpy languageSet(&controller, &MainController::languageValuesSet);
        // The code is stored and announced even though it belongs to no language in the list;
        // there is no check against it.
        controller.setCurrentLanguage("XX");
        QCOMPARE(controller.getCurrentLanguage(), QString("XX"));
        QCOMPARE(languageSet.count(), 1);
    }

    void reportSettingsPathsSurviveRoundTrips()
    {
        TestEnvironment env;
        MainController controller;
        QSignalSpy spy(&controller, &MainController::readFinished);

        controller.setPdfConfig("Store", "Street 1", "Users/a/logo.png", 0.85, 100.0, "Hello", 1);
        controller.getPdfConfig();
        // takeFirst() removes the answer from the spy, so the next takeFirst() gets that of the
        // next getPdfConfig call.
        QJsonObject answer = spy.takeFirst().first().toJsonObject();
        QCOMPARE(answer.value("storeLogoDir").toString(), QString("/Users/a/logo.png"));
        QCOMPARE(answer.value("visualExamHandle1").toDouble(), 0.85);
        QCOMPARE(answer.value("customMessageCheck").toInt(), 1);

        // Handing the answer back does not grow the path.
        controller.setPdfConfig("Store", "Street 1", answer.value("storeLogoDir").toString(), 0.85, 100.0, "",
                                0);
        controller.getPdfConfig();
        QCOMPARE(spy.takeFirst().first().toJsonObject().value("storeLogoDir").toString(),
                 QString("/Users/a/logo.png"));

        // A full URL is turned into a local path with its escapes resolved, so "%20" becomes a
        // blank.
        controller.setPdfConfig("Store", "", "file:///home/a/my%20logo.png", 1.0, 1.0, "", 0);
        controller.getPdfConfig();
        QCOMPARE(spy.takeFirst().first().toJsonObject().value("storeLogoDir").toString(),
                 QString("/home/a/my logo.png"));
    }

    void storeLogoCopy()
    {
        TestEnvironment env;
        MainController controller;
        QSignalSpy saved(&controller, &MainController::saveFinished);
        const QString stored = env.appDataDir() + "/detailedResults/storeLogo.png";
        // The blank in the name becomes an escape in the URL, which the copy has to resolve to
        // find the file.
        const QString source = env.root() + "/chosen logo.png";
        {
            // The inner block closes the file, so its bytes are on disk before they are copied.
            QFile f(source);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("PNG bytes");
        }
        QVERIFY(controller.copyStoreLogoToLocalFolder(QUrl::fromLocalFile(source).toString()));
        QCOMPARE(readAll(stored), QByteArray("PNG bytes"));

        QVERIFY(controller.copyStoreLogoToLocalFolder(source.mid(1))); // "file:///" cut off by the screen
        QCOMPARE(readAll(stored), QByteArray("PNG bytes"));
        // A copy that works sends no signal. saveFinished comes only with a failure, as the
        // missing source below shows.
        QCOMPARE(saved.count(), 0);

        // A source that cannot be read leaves the logo the reports use as it was.
        QVERIFY(!controller.copyStoreLogoToLocalFolder(env.root().mid(1) + "/missing.png"));
        QCOMPARE(readAll(stored), QByteArray("PNG bytes"));
        QCOMPARE(saved.count(), 1);
        QCOMPARE(saved.takeFirst().first().toBool(), false);

        // An empty text is a request to delete the stored logo, not a missing source.
        QVERIFY(controller.copyStoreLogoToLocalFolder(QString())); // the user removed the logo
        QVERIFY(!QFile::exists(stored));
        // Removing a logo that is already gone counts as success, so the screen can repeat the
        // request.
        QVERIFY(controller.copyStoreLogoToLocalFolder(QString()));
        // The pattern would also catch a leftover whose name starts like that of the logo.
        QVERIFY(QDir(env.appDataDir() + "/detailedResults").entryList({"storeLogo*"}, QDir::Files).isEmpty());
    }

    void reportSettingsSaveIsReported()
    {
        TestEnvironment env;
        MainController controller;
        QSignalSpy saved(&controller, &MainController::saveFinished);
        QSignalSpy read(&controller, &MainController::readFinished);

        controller.setPdfConfig("Store", "", "", 10.25, 1.0, "", 0);
        QCOMPARE(saved.count(), 1);
        QCOMPARE(saved.takeFirst().first().toBool(), true);

        {
            // The folder is locked only within this block; the save after it needs a writable
            // folder again.
            UnwritableFolder locked(controller.settingsDir());
            if (!locked.isUnwritable())
                QSKIP("the settings folder cannot be made unwritable here");
            controller.setPdfConfig("Other", "", "", 2.5, 1.0, "", 0);
            QCOMPARE(saved.count(), 1);
            // A failed save is still answered with exactly one signal, this time carrying false.
            QCOMPARE(saved.takeFirst().first().toBool(), false);
            // The screens read back the values last saved.
            controller.getPdfConfig();
            // The refused "Other" must not stay in memory either, or the screens would show a name
            // that is lost at the next start.
            QCOMPARE(read.takeFirst().first().toJsonObject().value("storeName").toString(), QString("Store"));
        }
        controller.setPdfConfig("Store", "", "", 10.25, 1.0, "", 0);
        QCOMPARE(saved.takeFirst().first().toBool(), true);
        // The file is loaded into a fresh object to see what was stored, past anything the
        // controller keeps. 10.25 has decimals, so a value cut to a whole number would show.
        DuzurarovSettings onDisk;
        QVERIFY(DuzurarovSettings::load(controller.settingsFilePath(), onDisk));
        QCOMPARE(onDisk.pdfReport.visualExamHandle1, 10.25);
    }

    // Each row pairs a text with the file name made from it: characters a file name cannot hold
    // become underscores, and the result is not empty even when nothing usable is left.
    void safeFileNames_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("name");
        // The slash becomes an underscore and the dots in front are dropped, so the name can no
        // longer point to the parent folder.
        QTest::newRow("parent") << "../x"
                                << "_x";
        QTest::newRow("separator") << "a/b"
                                   << "a_b";
        QTest::newRow("windows") << "a\\b:c*d?e\"f<g>h|i"
                                 << "a_b_c_d_e_f_g_h_i";
        // Windows reserves names such as CON and LPT1 in any letter case and also with an
        // extension. An underscore in front makes them ordinary names.
        QTest::newRow("device") << "CON"
                                << "_CON";
        QTest::newRow("device with extension") << "lpt1.txt"
                                               << "_lpt1.txt";
        // Only the whole name counts, so a longer word that starts with a device name is left
        // alone.
        QTest::newRow("not a device") << "CONSOLE"
                                      << "CONSOLE";
        QTest::newRow("accents") << "é ü"
                                 << "é ü";
        QTest::newRow("empty") << ""
                               << "_";
        QTest::newRow("dots only") << ".."
                                   << "_";
        // Windows drops dots and blanks at the end of a name, so they are cut here and the name
        // asked for is the name on disk.
        QTest::newRow("trailing") << "S-17. . "
                                  << "S-17";
        QTest::newRow("control") << QString("a\nb\tc") << "a_b_c";
        // 300 characters are cut down to maxFileNameLength.
        QTest::newRow("long") << QString(300, QChar('x'))
                              << QString(ScreenFileUrls::maxFileNameLength, QChar('x'));
    }

    void safeFileNames()
    {
        QFETCH(QString, text);
        QFETCH(QString, name);
        const QString safe = ScreenFileUrls().safeFileName(text);
        QCOMPARE(safe, name);
        // Whatever the text, the name stays inside the folder it is put in.
        QCOMPARE(QFileInfo(QDir("/tmp/out").filePath(safe)).absolutePath(), QString("/tmp/out"));
    }

    // freeName looks for a base name under which every one of the given endings is still free, so
    // the pages of one report stay together under one name.
    void freeNamesForASetOfFiles()
    {
        TestEnvironment env;
        const ScreenFileUrls urls;
        const QString folder = env.root() + "/My Reports é";
        QVERIFY(QDir().mkpath(folder));
        const QStringList pages{"_page_1.jpg", "_page_2.jpg", "_page_3.jpg"};
        QCOMPARE(urls.freeName(folder, "S_01-09-2027", pages), QString("S_01-09-2027"));

        // Only page 3 is taken, yet the whole set has to move on to "(2)"; otherwise two new pages
        // would stand beside an old one.
        QFile taken(folder + "/S_01-09-2027_page_3.jpg");
        QVERIFY(taken.open(QIODevice::WriteOnly));
        taken.close();
        // The folder may be given as a URL as well as a path. The blank and the accent in its name
        // show that the escapes are resolved.
        QCOMPARE(urls.freeName(QUrl::fromLocalFile(folder).toString(), "S_01-09-2027", pages),
                 QString("S_01-09-2027 (2)"));
        QFile next(folder + "/S_01-09-2027 (2)_page_1.jpg");
        QVERIFY(next.open(QIODevice::WriteOnly));
        next.close();
        // Now page 3 blocks the plain name and page 1 blocks "(2)", so the count goes on to "(3)".
        QCOMPARE(urls.freeName(folder, "S_01-09-2027", pages), QString("S_01-09-2027 (3)"));
        // With another ending nothing collides, so the JPG files do not push the PDF to a numbered
        // name.
        QCOMPARE(urls.freeName(folder, "S_01-09-2027", {".pdf"}), QString("S_01-09-2027"));
    }

    // The wizard counts JPG pages through the facade, from the document's own page sequence.
    void reportPageCounts_data()
    {
        QTest::addColumn<QList<int>>("rows");
        QTest::addColumn<bool>("rightKeratometryOnly");
        QTest::addColumn<int>("pages");
        // The rows are positions in the list of seven report components. Rows 1 to 3 share one
        // page here, which with the patient page makes 2.
        QTest::newRow("patient and the exam page") << QList<int>{0, 1, 2, 3} << false << 2;
        QTest::newRow("maps of both eyes") << QList<int>{1, 4} << false << 3;
        // The same components as in the row above, but the right eye has keratometry only and so
        // no map: one page fewer, 2 instead of 3.
        QTest::newRow("maps of one eye") << QList<int>{1, 4} << true << 2;
        // The exam page carries the screening banner.
        QTest::newRow("patient and screening") << QList<int>{0, 6} << false << 3;
        // The simulation does not fit beside the banner, refraction and keratometry.
        QTest::newRow("everything") << QList<int>{0, 1, 2, 3, 4, 5, 6} << false << 7;
    }

    void reportPageCounts()
    {
        QFETCH(QList<int>, rows);
        QFETCH(bool, rightKeratometryOnly);
        QFETCH(int, pages);
        TestEnvironment env;
        MainController controller;
        QVariantList components;
        // All seven components are passed, ticked or not, since a component is known by its
        // position in the list.
        for (int i = 0; i < 7; ++i)
            components << QVariantMap{{"checked", rows.contains(i)}};
        const QVariantMap left{{"measureMode", 0}, {"serialNumber", "K2300117"}};
        // A copy of the left eye, so the two differ only in measureMode, and only when the row
        // asks for it.
        QVariantMap right = left;
        if (rightKeratometryOnly)
            right["measureMode"] = 2;
        QCOMPARE(controller.pdfReportPageCount(components, right, left), pages);
    }

    void reportWorkFoldersAreNewAndInsidePdfReport()
    {
        TestEnvironment env;
        MainController controller;
        const QString a = controller.newReportWorkFolder();
        // Asked twice without using the first folder, so the second must be new because the first
        // exists and not because it has content.
        const QString b = controller.newReportWorkFolder();
        QVERIFY(!a.isEmpty() && a != b);
        QVERIFY(QFileInfo(a).isDir() && QDir(a).isEmpty());
        // absolutePath() drops a closing slash, so both sides compare equal whether or not
        // pdfReportDir() ends in one.
        QCOMPARE(QFileInfo(a).absolutePath() + "/", QDir(controller.pdfReportDir()).absolutePath() + "/");
    }

    void screeningAndConsentPersist()
    {
        TestEnvironment env;
        {
            MainController controller;
            controller.setScreeningConfiguration(true, false);
            // The screens bind to the consent: it is announced when it changes.
            QSignalSpy consent(&controller, &MainController::dataUsagePolicyChanged);
            controller.setDataUsagePolicy(1);
            // The same value again must not send a second signal, as the count of 1 below
            // confirms.
            controller.setDataUsagePolicy(1);
            QCOMPARE(consent.count(), 1);
            QCOMPARE(controller.property("dataUsagePolicy").toInt(), 1);
            controller.setLanguageValidationVersion("1.4");
        }
        // A new controller on the same environment has only the stored files to answer from.
        MainController restarted;
        QSignalSpy spy(&restarted, &MainController::getScreeningConfigurationResults);
        restarted.getScreeningOptions();
        // Comparing the whole object also fails on an additional key. The two different values
        // show that mode and pop-up are not swapped.
        QCOMPARE(spy.first().first().toJsonObject(),
                 QJsonObject({{"SCREENING_MODE", true}, {"SCREENING_POP_UP", false}}));
        QCOMPARE(restarted.getDataUsagePolicy(), 1);
        QSignalSpy version(&restarted, &MainController::getLanguageValidationVersionResult);
        restarted.getLanguageValidationVersion();
        QCOMPARE(version.first().first().toString(), QString("1.4"));
    }

    void countriesList()
    {
        TestEnvironment env;
        MainController controller;
        QSignalSpy spy(&controller, &MainController::sendWorldCountriesListToQML);
        controller.obtainWorldCountriesList();
        QCOMPARE(spy.count(), 1);
        const QStringList countries = spy.first().first().toStringList();
        // The count together with the first and last name shows a list that was cut short or
        // reordered at either end.
        QCOMPARE(countries.size(), 250);
        QCOMPARE(countries.first(), QString("Aruba"));
        QCOMPARE(countries.last(), QString("Zimbabwe"));
    }

    void textExport()
    {
        TestEnvironment env;
        MainController controller;
        const QString target = env.root() + "/result.txt";
        // The longer text goes first on purpose: if the second export did not replace the whole
        // file, the end of this one would remain behind it.
        QVERIFY(controller.exportToTextFile(target.mid(1), "a much longer first content\n"));
        QVERIFY(controller.exportToTextFile(target.mid(1), "OD -1.25 -0.50 x 180 · ü\n"));
        QCOMPARE(QString::fromUtf8(readAll(target)), QString("OD -1.25 -0.50 x 180 · ü\n"));

        QVERIFY(controller.exportToTextFile(QUrl::fromLocalFile(target).toString(), "from a URL"));
        QCOMPARE(readAll(target), QByteArray("from a URL"));

        QTest::ignoreMessage(QtWarningMsg,
                             QRegularExpression("^\\[Main Controller - exportToTextFile\\] Could not open"));
        // The export does not create missing folders. It logs a warning and returns false.
        QVERIFY(!controller.exportToTextFile(env.root().mid(1) + "/no/such/folder/x.txt", "nothing"));
        QVERIFY(!QFile::exists(env.root() + "/no/such/folder/x.txt"));
    }

    // The save dialog's URL names the file in escaped form; the file written is the one named.
    void textExportToTheFileTheDialogNamed_data()
    {
        QTest::addColumn<QUrl::ComponentFormattingOptions>("form");
        QTest::newRow("as QML writes it") << QUrl::ComponentFormattingOptions(QUrl::PrettyDecoded);
        QTest::newRow("fully encoded") << QUrl::ComponentFormattingOptions(QUrl::FullyEncoded);
    }
    void textExportToTheFileTheDialogNamed()
    {
        QFETCH(QUrl::ComponentFormattingOptions, form);
        TestEnvironment env;
        MainController controller;
        const QString folder = env.root() + "/a b";
        QVERIFY(QDir().mkpath(folder));
        // A "#" in a URL starts the fragment, so it has to stay escaped until the URL is turned
        // into a path, or the name would be cut off there.
        const QString target = folder + QString::fromUtf8("/#1 ü.txt");
        const QString url = QUrl::fromLocalFile(target).toString(form);
        // Checks the test's own input: without "%23" in the URL the row would not try what it is
        // meant to.
        QVERIFY2(url.contains("%23"), qPrintable(url));

        QVERIFY(controller.exportToTextFile(url, "OD"));
        QCOMPARE(readAll(target), QByteArray("OD"));
        // The listing shows that no second file was made under the escaped or a shortened name.
        QCOMPARE(QDir(folder).entryList(QDir::Files), QStringList({QString::fromUtf8("#1 ü.txt")}));
    }

    // A text export or a logo copy that the disk takes only in part, or not at all when
    // the file is closed, fails: the older file keeps its bytes and nothing is beside it.
    void aFileTheDiskCannotTakeWholeKeepsTheOlderOne_data()
    {
        QTest::addColumn<bool>("logo");
        QTest::addColumn<int>("bytes");
        QTest::addColumn<int>("room");      // on a disk that fills; none: a file-size limit
        QTest::addColumn<int>("sizeLimit"); // or this limit
        // 100000 bytes against room for 32768: the first part fits and the rest does not, so a
        // file written in place would be left cut off.
        QTest::newRow("text, the disk fills inside the write") << false << 100000 << 32768 << 0;
        QTest::newRow("text, file-size limit inside the write") << false << 100000 << -1 << 32768;
        // 1000 bytes are few enough to wait in a write buffer, so the lack of room may show only
        // when the file is flushed or closed.
        QTest::newRow("text, full disk") << false << 1000 << 0 << 0;
        QTest::newRow("logo, full disk") << true << 9000 << 0 << 0;
        QTest::newRow("logo, file-size limit") << true << 9000 << -1 << 4096;
    }
    void aFileTheDiskCannotTakeWholeKeepsTheOlderOne()
    {
        QFETCH(bool, logo);
        QFETCH(int, bytes);
        QFETCH(int, room);
        QFETCH(int, sizeLimit);
        TestEnvironment env;
        MainController controller;
        const QByteArray older = "the file that was there";
        const QString source = env.root() + "/logo.png";
        {
            QFile file(source);
            QVERIFY(file.open(QIODevice::WriteOnly) && file.write(QByteArray(bytes, 'x')) == bytes);
        }
        const QString name = logo ? "storeLogo.png" : "result.txt";
        // Optional because only some rows need the full disk. It is declared out here so that the
        // folder lives until the last check.
        std::optional<FullFolder> full;
        QString folder = env.root() + "/out";
        if (room >= 0) {
            full.emplace(QMap<QString, QByteArray>{{name, older}}, room, 256 * 1024);
            if (!full->isFull())
                QSKIP(qPrintable(full->whyNot()));
            folder = full->path();
        } else {
            QVERIFY(QDir().mkpath(folder));
            QFile file(folder + '/' + name);
            QVERIFY(file.open(QIODevice::WriteOnly) && file.write(older) == older.size());
        }
        // The logo copy goes into the program's own folder: that folder is the one filled.
        const QString images = env.appDataDir() + "/detailedResults";
        // The controller made detailedResults when it was built, so it has to exist by now. It is
        // then replaced by a link to the prepared folder, and the logo copy lands there without
        // knowing it.
        if (logo)
            QVERIFY(QDir(images).removeRecursively() && QFile::link(folder, images));
        QSignalSpy saved(&controller, &MainController::saveFinished);
        QTest::ignoreMessage(QtWarningMsg,
                             QRegularExpression(logo ? "copyStoreLogoToLocalFolder" : "exportToTextFile"));
        bool written = true;
        {
            // The limit is set only after the source and the older file are written, and ends with
            // this block so that it affects nothing but the one call.
            std::optional<FileSizeLimit> limit;
            if (sizeLimit > 0) {
                limit.emplace(sizeLimit);
                QVERIFY(limit->isSet());
            }
            written = logo ? controller.copyStoreLogoToLocalFolder(QUrl::fromLocalFile(source).toString())
                           : controller.exportToTextFile(QUrl::fromLocalFile(folder + '/' + name).toString(),
                                                         QString(bytes, 'x'));
        }
        QVERIFY(!written);
        // A failed logo copy is also announced by saveFinished, while a text export reports only
        // through its return value.
        QCOMPARE(saved.count(), logo ? 1 : 0);
        QCOMPARE(readAll(folder + '/' + name), older);
        // Just the one name may be listed: a temporary file left on a full disk would go on taking
        // room.
        QCOMPARE(QDir(folder).entryList(QDir::Files), QStringList{name});
    }

    void failedTextExportKeepsTheExistingFile()
    {
        TestEnvironment env;
        MainController controller;
        const QString folder = env.root() + "/locked";
        QVERIFY(QDir().mkpath(folder));
        const QString target = folder + "/result.txt";
        {
            // Written and closed before the lock, because the ordinary user could not create it in
            // the folder afterwards.
            QFile existing(target);
            QVERIFY(existing.open(QIODevice::WriteOnly));
            existing.write("the results of yesterday");
        }
        // Only the folder stands in the way: the file itself and the way to it are open.
        QFile::setPermissions(target, QFile::permissions(target) | QFile::WriteOther | QFile::WriteGroup);
        // The checks may run with the rights of another user, who needs the execute bit on the
        // parent folder to reach the locked one.
        QFile::setPermissions(env.root(), QFile::permissions(env.root()) | QFile::ExeOther | QFile::ExeGroup);
        // Starts as true, so the check below passes only if the export really returned false.
        bool written = true;
        {
            // The lock covers just the export and ends before the results are read, so the checks
            // run with normal rights again.
            ReadOnlyFolder locked(folder);
            QTest::ignoreMessage(QtWarningMsg,
                                 QRegularExpression("^\\[Main Controller - exportToTextFile\\]"));
            written = controller.exportToTextFile(QUrl::fromLocalFile(target).toString(), "today");
        }
        QVERIFY(!written);
        QCOMPARE(readAll(target), QByteArray("the results of yesterday"));
        // Hidden files are listed too, since a temporary file may have a name starting with a dot.
        QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList({"result.txt"}));
    }

    // A screen may hand over values it has not loaded yet: -1 and the like never reach settings.ini.
    void unitOptionsOutsideTheirRangeKeepTheStoredOnes()
    {
        TestEnvironment env;
        MainController controller;
        // Stores valid values first, so that each refused one below has something to fall back on.
        controller.setUnitDisplayConfiguration(2, 0, 1, 1, 1, 4, 1, 3);
        QTest::ignoreMessage(QtWarningMsg,
                             QRegularExpression("keeping the stored diopterPrecision instead of -1"));
        QTest::ignoreMessage(QtWarningMsg,
                             QRegularExpression("keeping the stored cylinderNotation instead of 2"));
        QTest::ignoreMessage(QtWarningMsg,
                             QRegularExpression("keeping the stored eyeNotation instead of -1"));
        QTest::ignoreMessage(QtWarningMsg,
                             QRegularExpression("keeping the stored keratometryIndex instead of 5"));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("keeping the stored vaNotation instead of 4"));
        QSignalSpy stored(&controller, &MainController::setUnitDisplayConfigurationResults);
        // Five values are out of range and three are fine: axis precision 2, keratometry unit 0
        // and match device 0. The fine ones must be stored although the others are refused.
        controller.setUnitDisplayConfiguration(-1, 2, 2, -1, 0, 5, 0, 4);
        // The screen gets its one answer even when some of the values were refused.
        QCOMPARE(stored.count(), 1);

        QSettings ini(controller.settingsFilePath(), QSettings::IniFormat);
        // The refused entries keep the values from the first call, for example index 4 instead of
        // 5, and the accepted ones show the new values.
        const QList<QPair<const char*, int>> expected = {
            {"DIOPTER_PRECISION", 2},    {"AXIS_PRECISION", 2},   {"CYL_NOTATION", 1},
            {"EYE_NOTATION", 1},         {"KERATOMETRY_UNIT", 0}, {"KERATOMETRIC_INDEX", 4},
            {"MATCH_CURRENT_DEVICE", 0}, {"VA_NOTATION", 3}};
        for (const auto& [key, value] : expected)
            QCOMPARE(ini.value(QStringLiteral("DISPLAY_CONFIGURATION/") + key).toInt(), value);
    }

    // Each row asks whether a version is lower than a minimum. Three numeric parts are compared
    // from left to right, so 8.0.9 is lower than 8.1.0 although its last part is larger.
    void firmwareVersionComparison_data()
    {
        QTest::addColumn<QString>("version");
        QTest::addColumn<QString>("minimum");
        QTest::addColumn<bool>("lower");
        QTest::newRow("older") << "8.0.9"
                               << "8.1.0" << true;
        QTest::newRow("equal") << "8.1.0"
                               << "8.1.0" << false;
        // Compared as text, "10" would come before "8"; the parts have to be compared as numbers.
        QTest::newRow("newer") << "10.0.0"
                               << "8.1.0" << false;
        // Letters around the numbers are ignored, so this reads as 8.1.2.
        QTest::newRow("prefix text") << "v8.1.2-beta"
                                     << "8.1.0" << false;
        // Missing parts count as 0: "8" stands for 8.0.0, which is lower than 8.1.0.
        QTest::newRow("missing parts") << "8"
                                       << "8.1.0" << true;
        QTest::newRow("fourth part ignored") << "8.1.0.9"
                                             << "8.1.0" << false;
        // With no number at all the version counts as lower, so a device that reports nothing is
        // treated as outdated.
        QTest::newRow("empty") << ""
                               << "8.1.0" << true;
    }
    void firmwareVersionComparison()
    {
        QFETCH(QString, version);
        QFETCH(QString, minimum);
        QFETCH(bool, lower);
        // The comparison is static and uses no settings, so this slot needs neither an environment
        // nor a controller.
        QCOMPARE(MainController::isFirmwareVersionLowerThan(version, minimum), lower);
    }
};

// The report page count lays out a report, which needs the fonts of a GUI application.
QTEST_MAIN(TestMainController)
#include "tst_maincontroller.moc"
