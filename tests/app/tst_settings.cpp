/*
 * Checks that settings survive the trip to an INI file and back, and what happens when that trip
 * fails. The tests save or hand-write a file and then read it either through load, to check the
 * values and their fallbacks, or through a plain QSettings or QFile, to check what is really on
 * disk. They share one temporary folder, in which each test uses file names of its own, so they do
 * not depend on their order. The full-disk test works in a folder of its own, because it compares
 * whole folder listings.
 */
#include "duzurarovsettings.h"
#include "filesizelimit.h"
#include "fullfolder.h"
#include "wholefile.h"

#include <QDir>
#include <QFile>
#include <QLocale>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

class TestSettings : public QObject
{
    Q_OBJECT
private:
    // Lives as long as the test object and removes its files with it. A new test needs a file name
    // no other test uses, or it would start from that test's leftovers.
    QTemporaryDir m_dir;
    QString path(const char* name) const { return m_dir.filePath(QLatin1String(name)); }

    // Puts exact bytes on disk without going through save, replacing older content. The file is
    // closed when f goes out of scope, so a load after the call sees all of it. A failed QVERIFY
    // leaves this helper only, with the test already marked as failed.
    static void writeRaw(const QString& file, const QByteArray& text)
    {
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(text);
    }

private slots:
    void newSettingsHoldTheDocumentedDefaults()
    {
        const QString file = path("new.ini");
        QVERIFY(DuzurarovSettings::save(file, DuzurarovSettings::defaults(QLocale("en_US"))));

        // Read with QSettings instead of load, so that the group and key names in the file are
        // checked as well as the values.
        QSettings raw(file, QSettings::IniFormat);
        // The comparison depends on order: the groups are expected alphabetically, not in the
        // order they were written.
        QCOMPARE(raw.childGroups(), QStringList({"DISPLAY_CONFIGURATION", "GENERAL_CONFIGURATION",
                                                 "LANGUAGE_VALIDATION", "PDF_REPORT", "SCREENING"}));
        QCOMPARE(raw.value("DISPLAY_CONFIGURATION/AXIS_PRECISION").toInt(), 1);
        QCOMPARE(raw.value("DISPLAY_CONFIGURATION/KERATOMETRIC_INDEX").toInt(), 3);
        for (const char* key : {"CYL_NOTATION", "EYE_NOTATION", "DIOPTER_PRECISION", "KERATOMETRY_UNIT",
                                "MATCH_CURRENT_DEVICE", "VA_NOTATION"})
            QCOMPARE(raw.value(QStringLiteral("DISPLAY_CONFIGURATION/") + key).toInt(), 0);
        QCOMPARE(raw.value("PDF_REPORT/VISUAL_EXAM_HANDLE_1").toDouble(), 1.0);
        QCOMPARE(raw.value("PDF_REPORT/VISUAL_EXAM_HANDLE_2").toDouble(), 1.0);
        QCOMPARE(raw.value("LANGUAGE_VALIDATION/languageVersion").toString(), QString("0.0"));
        QCOMPARE(raw.value("GENERAL_CONFIGURATION/LANGUAGE").toString(), QString("EN"));
        QCOMPARE(raw.value("SCREENING/SCREENING_MODE").toBool(), false);
        QCOMPARE(raw.value("LANGUAGE_VALIDATION/DK").toInt(), 0);
    }

    void defaultLanguageIsAlwaysOneOfTheSeventeen()
    {
        // The codes are the program's own, not those of the locale: da_DK gives DK, not DA, and
        // zh_TW gives ZHT. Korean has no code here and ends up as EN.
        QCOMPARE(DuzurarovSettings::defaults(QLocale("da_DK")).currentLanguage, QString("DK"));
        QCOMPARE(DuzurarovSettings::defaults(QLocale("zh_TW")).currentLanguage, QString("ZHT"));
        QCOMPARE(DuzurarovSettings::defaults(QLocale("ko_KR")).currentLanguage, QString("EN"));
    }

    void everyGroupRoundTrips()
    {
        DuzurarovSettings s = DuzurarovSettings::defaults(QLocale("en_US"));
        // Filled by position, in the order the checks below follow: 2 is diopterPrecision, 0
        // axisPrecision, 4 keratometryIndex, 3 vaNotation. Each value differs from the one a new
        // file holds (axis 1, index 3, the others 0), so a field that fell back to its default
        // would show. A field added or moved in the struct shifts this list.
        s.units = {2, 0, 1, 1, 1, 4, 1, 3};
        s.pdfReport.storeName = "Optica Sol";
        // The line break must be escaped, since an INI entry takes one line.
        s.pdfReport.storeAddress = "Calle Mayor 1\n28013 Madrid";
        s.pdfReport.storeLogoDir = "/home/a/logo.png";
        s.pdfReport.visualExamHandle1 = 0.85;
        s.pdfReport.visualExamHandle2 = 42.5;
        // The comma would make QSettings read a list if it were not quoted, and the inverted
        // exclamation mark is not ASCII.
        s.pdfReport.customMessage = "Thank you, ¡gracias!";
        s.pdfReport.customMessageCheck = 1;
        s.currentLanguage = "ZHT";
        s.dataUsagePolicy = 1;
        // The first and the last of the seventeen entries, so that a loop one short at either end
        // is noticed.
        s.languageValidation[0] = 1;
        s.languageValidation[16] = 1;
        s.languageVersion = "2.3.1";
        s.screeningMode = true;
        s.screeningPopUp = true;

        const QString file = path("roundtrip.ini");
        QVERIFY(DuzurarovSettings::save(file, s));
        DuzurarovSettings r;
        QVERIFY(DuzurarovSettings::load(file, r));

        QCOMPARE(r.units.diopterPrecision, 2);
        QCOMPARE(r.units.axisPrecision, 0);
        QCOMPARE(r.units.cylinderNotation, 1);
        QCOMPARE(r.units.eyeNotation, 1);
        QCOMPARE(r.units.keratometryUnit, 1);
        QCOMPARE(r.units.keratometryIndex, 4);
        QCOMPARE(r.units.matchCurrentDevice, 1);
        QCOMPARE(r.units.vaNotation, 3);
        QCOMPARE(r.pdfReport.storeName, s.pdfReport.storeName);
        QCOMPARE(r.pdfReport.storeAddress, s.pdfReport.storeAddress);
        QCOMPARE(r.pdfReport.storeLogoDir, s.pdfReport.storeLogoDir);
        QCOMPARE(r.pdfReport.visualExamHandle1, 0.85);
        QCOMPARE(r.pdfReport.visualExamHandle2, 42.5);
        QCOMPARE(r.pdfReport.customMessage, s.pdfReport.customMessage);
        QCOMPARE(r.pdfReport.customMessageCheck, 1);
        QCOMPARE(r.currentLanguage, QString("ZHT"));
        QCOMPARE(r.dataUsagePolicy, 1);
        QCOMPARE(r.languageValidation, s.languageValidation);
        QCOMPARE(r.languageVersion, QString("2.3.1"));
        QVERIFY(r.screeningMode);
        QVERIFY(r.screeningPopUp);
    }

    void missingKeysReadAsTheirFallbacks()
    {
        const QString file = path("empty.ini");
        // An empty file that exists loads with success; only a missing one makes load return
        // false.
        writeRaw(file, "");
        DuzurarovSettings r;
        QVERIFY(DuzurarovSettings::load(file, r));
        QCOMPARE(r.units.axisPrecision, 1);
        QCOMPARE(r.units.keratometryIndex, 0); // not the new-settings value 3
        QCOMPARE(r.units.diopterPrecision, 0);
        QCOMPARE(r.pdfReport.visualExamHandle1, 1.0);
        QCOMPARE(r.pdfReport.visualExamHandle2, 1.0);
        // A missing language stays empty and is not replaced by EN, the value defaults gives for
        // en_US.
        QCOMPARE(r.currentLanguage, QString());
        QCOMPARE(r.languageVersion, QString("0.0"));
        // The list has its full length even when the file holds none of its keys.
        QCOMPARE(r.languageValidation, QList<int>(17, 0));
        QVERIFY(!r.screeningMode);
    }

    void handEditedValues()
    {
        const QString file = path("edited.ini");
        writeRaw(file, "[DISPLAY_CONFIGURATION]\n"
                       "KERATOMETRIC_INDEX=3.7\n"
                       "MATCH_CURRENT_DEVICE=true\n"
                       "AXIS_PRECISION=abc\n"
                       "[GENERAL_CONFIGURATION]\n"
                       "LANGUAGE=fr\n"
                       "[SCREENING]\n"
                       "SCREENING_MODE=true\n"
                       "SCREENING_POP_UP=0\n");
        DuzurarovSettings r;
        QVERIFY(DuzurarovSettings::load(file, r));
        // The fraction is cut, not rounded: 3.7 gives 3, not 4.
        QCOMPARE(r.units.keratometryIndex, 3);
        QCOMPARE(r.units.matchCurrentDevice, 1);
        // Text that is no number gives 0, while a missing key gives 1: the fallback serves only
        // when the key is absent.
        QCOMPARE(r.units.axisPrecision, 0);
        // The language is taken as written, without a change to upper case.
        QCOMPARE(r.currentLanguage, QString("fr"));
        QVERIFY(r.screeningMode);
        QVERIFY(!r.screeningPopUp);
    }

    // Entries the program does not write (a section added by hand, a key of another
    // version) stay through a save, beside the program's own, which are written over theirs.
    void entriesTheProgramDoesNotWriteAreKept()
    {
        const QString file = path("kept.ini");
        writeRaw(file, "[HAND_ADDED]\n"
                       "NOTE=kept by hand\n"
                       "[DISPLAY_CONFIGURATION]\n"
                       "AXIS_PRECISION=2\n"
                       "FUTURE_KEY=7\n");
        DuzurarovSettings s;
        QVERIFY(DuzurarovSettings::load(file, s));
        s.units.axisPrecision = 0;
        QVERIFY(DuzurarovSettings::save(file, s));
        // The second save starts from a file the program itself has written, and must keep the
        // foreign entries just the same.
        QVERIFY(DuzurarovSettings::save(file, s));

        QSettings raw(file, QSettings::IniFormat);
        QCOMPARE(raw.value("HAND_ADDED/NOTE").toString(), QString("kept by hand"));
        QCOMPARE(raw.value("DISPLAY_CONFIGURATION/FUTURE_KEY").toInt(), 7);
        QCOMPARE(raw.value("DISPLAY_CONFIGURATION/AXIS_PRECISION").toInt(), 0);
        QCOMPARE(raw.childGroups(),
                 QStringList({"DISPLAY_CONFIGURATION", "GENERAL_CONFIGURATION", "HAND_ADDED",
                              "LANGUAGE_VALIDATION", "PDF_REPORT", "SCREENING"}));
    }

    void missingFileAndUnwritablePath()
    {
        DuzurarovSettings r;
        // A marker value: a failed load must leave the caller's settings as they were.
        r.currentLanguage = "untouched";
        QVERIFY(!DuzurarovSettings::load(path("does-not-exist.ini"), r));
        QCOMPARE(r.currentLanguage, QString("untouched"));
        // save does not make missing parent folders.
        QVERIFY(!DuzurarovSettings::save(path("no/such/folder/settings.ini"), r));
    }

    // A save the disk takes only in part (QSettings says nothing of it) fails with the
    // system's cause, and settings.ini is left as it was, entries the program does not write
    // included, or absent, with nothing beside it: no room at all, the disk filling inside the
    // write, room for one small file but not for the files a save makes at once, the
    // file-size limit.
    void aSaveTheDiskCannotTakeLeavesTheFileAsItWas_data()
    {
        QTest::addColumn<QString>("place"); // full, fills, limit
        QTest::addColumn<bool>("older");    // an older settings.ini is there
        QTest::addColumn<int>("message");   // the length of the custom message saved
        QTest::addColumn<QString>("cause");
        QTest::newRow("no room, first save") << "full" << false << 12000 << "the disk is full";
        QTest::newRow("no room, older file") << "full" << true << 12000 << "the disk is full";
        QTest::newRow("the disk fills inside the write") << "fills" << true << 12000 << "the disk is full";
        // With an empty message the settings are short, so this row fails on the number of files,
        // not on the size of one.
        QTest::newRow("room for one small file") << "fills" << true << 0 << "the disk is full";
        QTest::newRow("file-size limit")
            << "limit" << true << 12000 << "the file is larger than the system allows";
    }
    void aSaveTheDiskCannotTakeLeavesTheFileAsItWas()
    {
        QFETCH(QString, place);
        QFETCH(bool, older);
        QFETCH(int, message);
        QFETCH(QString, cause);
        QTemporaryDir dir;
        const QString olderPath = dir.filePath("older.ini");
        QVERIFY(DuzurarovSettings::save(olderPath, DuzurarovSettings::defaults(QLocale("en_US"))));
        QMap<QString, QByteArray> files;
        if (older) {
            QFile file(olderPath);
            QVERIFY(file.open(QIODevice::ReadOnly));
            // The foreign section is appended as bytes, so the final comparison covers it too.
            files.insert("settings.ini", file.readAll() + "[HAND_ADDED]\nNOTE=kept by hand\n");
        }
        // Larger than the room left and than the limit, and than a block of either; or small.
        DuzurarovSettings changed = DuzurarovSettings::defaults(QLocale("en_US"));
        changed.pdfReport.customMessage = QString(message, 'm');

        std::unique_ptr<FullFolder> full;
        std::unique_ptr<FileSizeLimit> limit;
        QString folder = dir.filePath("settings");
        if (place == "limit") {
            QVERIFY(QDir().mkpath(folder));
            for (auto file = files.cbegin(); file != files.cend(); ++file)
                writeRaw(folder + '/' + file.key(), file.value());
            // Set only after the folder and the older file are written, so that the limit meets
            // the save and not the preparation.
            limit = std::make_unique<FileSizeLimit>(4096);
            if (!limit->isSet())
                QSKIP("no file-size limit here");
        } else {
            full = std::make_unique<FullFolder>(files, place == "fills" ? 4096 : 0);
            if (!full->isFull())
                QSKIP(qPrintable(full->whyNot()));
            folder = full->path();
        }
        // Hidden files are listed too, so a temporary file left by the failed save would make the
        // two listings differ.
        const QStringList before = QDir(folder).entryList(QDir::Files | QDir::Hidden);

        QString error;
        QVERIFY(!DuzurarovSettings::save(folder + "/settings.ini", changed, &error));
        // Ends the limit before the checks. In the other rows the pointer is null and this does
        // nothing.
        limit.reset();
        QCOMPARE(WholeFile::cause(error), cause);
        QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden), before);
        if (older) {
            QFile file(folder + "/settings.ini");
            QVERIFY(file.open(QIODevice::ReadOnly));
            QCOMPARE(file.readAll(), files.value("settings.ini"));
        }
    }
};

// Runs the tests with a QCoreApplication, so no display is needed. The moc file is included below
// because the Q_OBJECT class is declared in this source file.
QTEST_GUILESS_MAIN(TestSettings)
#include "tst_settings.moc"
