/*
 * Checks small helpers against fixed expected values: screen paths, intervals, clock, deployment
 * settings, language codes, key stream, conversions of eye measurements, decimal rounding, ages
 * and the saving of files. A test with a matching _data slot runs once for each row, and QFETCH
 * reads the row's columns by name. The interval scale, the clock source and the settings path
 * outlast the test that sets them, so those tests put them back at their end for the ones that
 * follow.
 */
#include "clock.h"
#include "decimalrounding.h"
#include "deploymentsettings.h"
#include "filesizelimit.h"
#include "fullfolder.h"
#include "intervals.h"
#include "keystream.h"
#include "languagetable.h"
#include "patientage.h"
#include "projectenums.h"
#include "savedfile.h"
#include "screenpath.h"
#include "unitdisplayconversion.h"
#include "wholesavefile.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>
#include <limits>
#include <optional>

// Qt Test runs the private slots as tests, except those ending in _data, which only supply rows.
class TestCommon : public QObject
{
    Q_OBJECT
private slots:
    void screenPath_data()
    {
        QTest::addColumn<QString>("fromScreen");
        QTest::addColumn<QString>("expected");
        QTest::newRow("file url") << "file:///home/a/report.pdf"
                                  << "/home/a/report.pdf";
        // The scheme is removed and the escape decoded: %20 becomes a space.
        QTest::newRow("url with escapes") << "file:///home/a/my%20logo.png"
                                          << "/home/a/my logo.png";
        // A path that lost its leading slash along with the prefix gets it back.
        QTest::newRow("prefix cut off") << "home/a/result.txt"
                                        << "/home/a/result.txt";
        QTest::newRow("already absolute stays") << "/home/a/logo.png"
                                                << "/home/a/logo.png";
        // Must not turn into "/", which would make a path out of no choice at all.
        QTest::newRow("empty") << ""
                               << "";
    }
    void screenPath()
    {
        QFETCH(QString, fromScreen);
        QFETCH(QString, expected);
        QCOMPARE(ScreenPath::toLocalPath(fromScreen), expected);
    }

    // The first conversion adds the slash and three more must change nothing, so code may convert
    // a path that has been converted before.
    void screenPathRoundTripsAreStable()
    {
        QString path = ScreenPath::toLocalPath("Users/a/logo.png");
        for (int i = 0; i < 3; ++i)
            path = ScreenPath::toLocalPath(path);
        QCOMPARE(path, QString("/Users/a/logo.png"));
    }

    void intervalsScale()
    {
        Intervals::setScale(0.01);
        // 1,800,000 ms at a scale of 0.01 are 18,000 ms.
        QCOMPARE(Intervals::ms(1'800'000), 18'000);
        // 50 * 0.01 is 0.5 ms, which is raised to 1, while an interval of 0 stays 0.
        QCOMPARE(Intervals::ms(50), 1); // never rounds a running timer down to zero
        QCOMPARE(Intervals::ms(0), 0);
        // With the scale of -3 taken as it is, 3000 ms would become -9000.
        Intervals::setScale(-3); // nonsense falls back to real time
        QCOMPARE(Intervals::ms(3000), 3000);
        Intervals::setScale(1.0);
    }

    void clockCanBeFixed()
    {
        // A leap day, so the date can hardly be mistaken for the real one.
        const QDateTime fixed(QDate(2024, 2, 29), QTime(12, 0));
        Clock::setSource([fixed] { return fixed; });
        QCOMPARE(Clock::today(), QDate(2024, 2, 29));
        Clock::reset();
        // The two clocks are read one after the other, hence a tolerance of five seconds instead
        // of equality.
        QVERIFY(qAbs(Clock::now().secsTo(QDateTime::currentDateTime())) < 5);
    }

    void deploymentSettingsDefaultsAndOverrides()
    {
        QTemporaryDir dir;
        const QString file = dir.filePath("deployment.ini");
        // The file does not exist yet, so the first four values are the built-in defaults.
        DeploymentSettings::setFilePath(file);
        QCOMPARE(DeploymentSettings::fieldCipherPassphrase(), QString("Hn7uWe2pLsT_@-kVdZtQ"));
        QCOMPARE(DeploymentSettings::recoverySalt(), QString("KOV-DRAN-LISTEWAY"));
        QCOMPARE(DeploymentSettings::transferPassphrase(), QString("82fKxjOd4pBojNzkLgKh"));
        QCOMPARE(DeploymentSettings::pairingKey(), DeploymentSettings::defaultPairingKey);
        {
            // The inner scope matters: QSettings writes its values out at the latest when
            // destroyed, so the file is complete before the next read. The settings must notice
            // the new file without setFilePath being called again.
            QSettings s(file, QSettings::IniFormat);
            s.setValue("Deployment/FieldCipherPassphrase", "another-passphrase-1");
            // The key is stored as text, here hexadecimal with its 0x prefix.
            s.setValue("Deployment/PairingKey", "0x0102030405060708");
        }
        QCOMPARE(DeploymentSettings::fieldCipherPassphrase(), QString("another-passphrase-1"));
        QCOMPARE(DeploymentSettings::pairingKey(), quint64(0x0102030405060708ULL));
        {
            QSettings s(file, QSettings::IniFormat);
            s.setValue("Deployment/PairingKey", "not a number");
        }
        // Text that is no number gives the default key, not 0 and not the key read before.
        QCOMPARE(DeploymentSettings::pairingKey(), DeploymentSettings::defaultPairingKey);
        // Lets go of the temporary file, which disappears with dir.
        DeploymentSettings::setFilePath(QString());
    }

    // The file is parsed once and again only when it changes, not for every value.
    void deploymentSettingsAreReadOnceWhileTheFileStaysTheSame()
    {
        QTemporaryDir dir;
        const QString file = dir.filePath("deployment.ini");
        // Both salts used below have four characters, so the file keeps its size and only its time
        // can show a change.
        const auto write = [&file](const QByteArray& salt) {
            QFile f(file);
            return f.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
                   f.write("[Deployment]\nRecoverySalt=" + salt +
                           "\nCloudDownloadHosts=a.example, b.example\n") > 0;
        };
        QVERIFY(write("AAAA"));
        DeploymentSettings::setFilePath(file);
        QCOMPARE(DeploymentSettings::recoverySalt(), QString("AAAA"));
        // The list is split at commas and the space after a comma is dropped.
        QCOMPARE(DeploymentSettings::cloudDownloadHosts(), QStringList({"a.example", "b.example"}));
        const QDateTime written = QFileInfo(file).lastModified();

        // Same size and time: the values read before still hold.
        QVERIFY(write("BBBB"));
        {
            QFile f(file);
            QVERIFY(f.open(QIODevice::ReadWrite));
            // The rewrite moved the modification time on; setting it back leaves the content as
            // the only difference, which goes unnoticed by design.
            QVERIFY(f.setFileTime(written, QFileDevice::FileModificationTime));
        }
        QCOMPARE(DeploymentSettings::recoverySalt(), QString("AAAA"));

        // Written since: read again.
        {
            QFile f(file);
            QVERIFY(f.open(QIODevice::ReadWrite));
            // An explicit step of five seconds makes the change visible even where file times are
            // coarse.
            QVERIFY(f.setFileTime(written.addSecs(5), QFileDevice::FileModificationTime));
        }
        QCOMPARE(DeploymentSettings::recoverySalt(), QString("BBBB"));
        DeploymentSettings::setFilePath(QString());
    }

    // The codes are the table's own and not always the ISO language: Danish is DK, and both
    // written forms of Norwegian share NO.
    void languageCodeForLocale_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("code");
        QTest::newRow("en_US") << "en_US"
                               << "EN";
        QTest::newRow("es_ES") << "es_ES"
                               << "ES";
        QTest::newRow("da_DK") << "da_DK"
                               << "DK";
        QTest::newRow("nb_NO") << "nb_NO"
                               << "NO";
        QTest::newRow("nn_NO") << "nn_NO"
                               << "NO";
        QTest::newRow("zh_CN") << "zh_CN"
                               << "ZH";
        // Chinese is split by script: Taiwan and Hong Kong use the traditional one, and so does
        // zh_Hant, which names the script with no territory.
        QTest::newRow("zh_TW") << "zh_TW"
                               << "ZHT";
        QTest::newRow("zh_HK") << "zh_HK"
                               << "ZHT";
        QTest::newRow("zh_Hant") << "zh_Hant"
                                 << "ZHT";
        QTest::newRow("ja_JP") << "ja_JP"
                               << "JA";
        QTest::newRow("el_GR") << "el_GR"
                               << "EL";
        QTest::newRow("sv_SE") << "sv_SE"
                               << "SV";
        QTest::newRow("pt_BR") << "pt_BR"
                               << "PT";
        QTest::newRow("ar_EG") << "ar_EG"
                               << "AR";
        QTest::newRow("tr_TR") << "tr_TR"
                               << "TR";
        // A locale without a language in the table, and the C locale below, give English.
        QTest::newRow("unsupported falls back") << "fi_FI"
                                                << "EN";
        QTest::newRow("C locale") << "C"
                                  << "EN";
    }
    void languageCodeForLocale()
    {
        QFETCH(QString, locale);
        QFETCH(QString, code);
        QCOMPARE(LanguageTable::codeForLocale(QLocale(locale)), code);
        // Guards against a code that the mapping returns but the table does not list.
        QVERIFY(LanguageTable::codes().contains(code));
    }

    // The text is combined by XOR with the SHA-256 digest of the passphrase, repeated as often as
    // needed.
    void keyStream()
    {
        const QByteArray key = QCryptographicHash::hash("secret", QCryptographicHash::Sha256);
        QCOMPARE(KeyStream::key("secret"), key);
        // 54 bytes, so the 32-byte digest has to start over within it: byte 33 uses key byte 33 -
        // 32 = 1.
        const QByteArray plain = QByteArray("A text longer than the thirty-two bytes of one digest.");
        const QByteArray scrambled = KeyStream::apply(plain, "secret");
        QCOMPARE(scrambled.size(), plain.size());
        QCOMPARE(char(scrambled[0] ^ plain[0]), key[0]);
        QCOMPARE(char(scrambled[33] ^ plain[33]), key[1]); // the digest repeats
        // XOR with the same bytes undoes itself, so one function scrambles and restores.
        QCOMPARE(KeyStream::apply(scrambled, "secret"), plain);
        // Continuing at an offset equals scrambling the whole at once.
        QCOMPARE(KeyStream::apply(plain.left(10), "secret") + KeyStream::apply(plain.mid(10), "secret", 10),
                 scrambled);
    }

    void languageTable()
    {
        // Has to be changed along with the table when a language is added or removed.
        QCOMPARE(LanguageTable::codes().size(), 17);
        QCOMPARE(LanguageTable::columnForCode("ZHT"), QString("TraditionalChinese"));
        QCOMPARE(LanguageTable::columnForCode("DK"), QString("Danish"));
        // An unknown code leads to the English column instead of an empty name.
        QCOMPARE(LanguageTable::columnForCode("XX"), QString("English"));
    }

    // Notation 1 turns a minus cylinder into a plus one: the new sphere is sphere + cylinder, the
    // cylinder changes sign and the axis turns by 90 degrees. In the first row -1 + -2 = -3, the
    // cylinder becomes 2 and the axis 30 + 90 = 120. The two variants differ in how they write an
    // axis of 0 or 180 and in the spherical equivalent.
    void cylinderNotation_data()
    {
        QTest::addColumn<bool>("map");
        QTest::addColumn<int>("notation");
        QTest::addColumn<QList<double>>("in"); // sphere, cylinder, axis, spherical equivalent
        QTest::addColumn<QList<double>>("out");
        using L = QList<double>;
        QTest::newRow("columns: plus cylinder") << false << 1 << L{-1, -2, 30, -2} << L{-3, 2, 120, -2};
        // Columns write a result on the horizontal as 180; the map row with the same input below
        // expects 0.
        QTest::newRow("columns: axis 90 turns to 180")
            << false << 1 << L{0.5, -1, 90, 0} << L{-0.5, 1, 180, 0};
        QTest::newRow("columns: axis 0 and 180 turn to 90")
            << false << 1 << L{0, -1, 0, -0.5} << L{-1, 1, 90, -0.5};
        // 180 + 90 = 270 is brought back into range by taking off 180, giving 90, the same as from
        // axis 0.
        QTest::newRow("columns: axis 180") << false << 1 << L{0, -1, 180, -0.5} << L{-1, 1, 90, -0.5};
        // The stored 7 is replaced by sphere + cylinder / 2 = -3 + 1 = -2. The map variant keeps
        // the 7.
        QTest::newRow("columns: se recomputed") << false << 1 << L{-1, -2, 30, 7} << L{-3, 2, 120, -2};
        // Without a cylinder there is nothing to convert, so even the unfitting 7 stays.
        QTest::newRow("columns: zero cylinder unchanged") << false << 1 << L{-1, 0, 30, 7} << L{-1, 0, 30, 7};
        QTest::newRow("columns: minus notation unchanged")
            << false << 0 << L{-1, -2, 30, -2} << L{-1, -2, 30, -2};
        QTest::newRow("map: axis 90 turns to 0") << true << 1 << L{0.5, -1, 90, 0} << L{-0.5, 1, 0, 0};
        QTest::newRow("map: se as stored") << true << 1 << L{-1, -2, 30, 7} << L{-3, 2, 120, 7};
        QTest::newRow("map: zero cylinder unchanged") << true << 1 << L{-1, 0, 90, 7} << L{-1, 0, 90, 7};
    }
    void cylinderNotation()
    {
        using namespace UnitDisplayConversion;
        QFETCH(bool, map);
        QFETCH(int, notation);
        QFETCH(QList<double>, in);
        QFETCH(QList<double>, out);
        // The function changes the four values in place, so `in` holds the result afterwards.
        applyCylinderNotation(map ? Variant::MeasurementMap : Variant::Columns, in[0], in[1], in[2], in[3],
                              notation);
        QCOMPARE(in, out);
    }

    // For diopters, option 0 means steps of 0.25, 1 of 0.125 and 2 of 0.01. For axes, 1 means 5
    // degrees and 2 means 10; option 0 leaves the degree or, in the map, rounds to a whole one.
    void rounding_data()
    {
        QTest::addColumn<QString>("kind"); // "diopter", "axis columns", "axis map"
        QTest::addColumn<int>("precision");
        QTest::addColumn<double>("in");
        QTest::addColumn<double>("out");
        QTest::newRow("0.25: tie up") << "diopter" << 0 << 0.125 << 0.25;
        QTest::newRow("0.25: tie away from zero") << "diopter" << 0 << -0.125 << -0.25;
        // 1.37 is 0.12 above 1.25 and 0.13 below 1.50.
        QTest::newRow("0.25: nearest") << "diopter" << 0 << 1.37 << 1.25;
        QTest::newRow("0.125") << "diopter" << 1 << 0.0625 << 0.125;
        QTest::newRow("0.01") << "diopter" << 2 << -1.005001 << -1.01;
        QTest::newRow("undefined option rounds to 0.25") << "diopter" << 3 << 1.37 << 1.25;
        QTest::newRow("columns: 1 degree leaves") << "axis columns" << 0 << 87.0 << 87.0;
        QTest::newRow("columns: 5 degrees down") << "axis columns" << 1 << 87.0 << 85.0;
        QTest::newRow("columns: 5 degrees up") << "axis columns" << 1 << 88.0 << 90.0;
        // 0 and 180 are both kept as results; neither is rewritten as the other after rounding.
        QTest::newRow("columns: 5 degrees to 0") << "axis columns" << 1 << 2.0 << 0.0;
        QTest::newRow("columns: 5 degrees to 180") << "axis columns" << 1 << 178.0 << 180.0;
        // 85 lies midway between 80 and 90 and goes up, away from zero.
        QTest::newRow("columns: 10 degrees tie") << "axis columns" << 2 << 85.0 << 90.0;
        QTest::newRow("columns: 10 degrees") << "axis columns" << 2 << 84.0 << 80.0;
        QTest::newRow("columns: undefined option is 5") << "axis columns" << 3 << 87.0 << 85.0;
        QTest::newRow("map: whole degree") << "axis map" << 0 << 87.5 << 88.0;
        QTest::newRow("map: 5 degree tie") << "axis map" << 1 << 2.5 << 5.0;
        QTest::newRow("map: negative tie") << "axis map" << 1 << -2.5 << -5.0;
        // A value as given, held just below its tie, rounds as given.
        QTest::newRow("0.01: 1.005 as given") << "diopter" << 2 << 1.005 << 1.01;
        // The nearest double to 2.675 is slightly smaller, so rounding the binary value would give
        // -2.67; the decimal text decides instead.
        QTest::newRow("0.01: -2.675 as given") << "diopter" << 2 << -2.675 << -2.68;
        // The counterpart: 1.00499 is below the tie also as written, so it must not be pushed up.
        QTest::newRow("0.01: just below the tie") << "diopter" << 2 << 1.00499 << 1.0;
    }
    void rounding()
    {
        using namespace UnitDisplayConversion;
        QFETCH(QString, kind);
        QFETCH(int, precision);
        QFETCH(double, in);
        QFETCH(double, out);
        // Both functions round `in` in place; only the axis one takes a variant.
        if (kind == "diopter")
            applyDiopterPrecision(in, precision);
        else
            applyAxisPrecision(kind == "axis map" ? Variant::MeasurementMap : Variant::Columns, in,
                               precision);
        QCOMPARE(in, out);
    }

    // The power is the constant divided by the radius in millimetres. Index 3 selects 337.5, so
    // 337.5 / 7.5 = 45; index 0 selects 331.5, which gives 44.2.
    void keratometry()
    {
        using namespace UnitDisplayConversion;
        QCOMPARE(cornealPower(Variant::Columns, 7.5, 3), 45.0);
        QCOMPARE(cornealPower(Variant::MeasurementMap, 7.5, 0), 331.5 / 7.5);
        // Indexes outside the table, above or below, fall back to 337.5.
        for (int undefinedIndex : {5, -1})
            QCOMPARE(keratometricConstant(undefinedIndex), 337.5);
        // A radius of 0 gives 0 in both variants, not the infinity of a division by zero.
        QCOMPARE(cornealPower(Variant::Columns, 0, 3), 0.0);
        QCOMPARE(cornealPower(Variant::MeasurementMap, 0, 3), 0.0);
        // For a negative radius the variants part: columns keep the sign, the map gives 0.
        QCOMPARE(cornealPower(Variant::Columns, -7.5, 3), -45.0);
        QCOMPARE(cornealPower(Variant::MeasurementMap, -7.5, 3), 0.0);
        // A radius the record lacks gives no power of 0 to screen.
        const double lacking = std::numeric_limits<double>::quiet_NaN();
        // NaN has to pass through, so that a missing radius can be told from the 0 of a zero
        // radius.
        QVERIFY(std::isnan(cornealPower(Variant::MeasurementMap, lacking, 3)));
        QVERIFY(std::isnan(cornealPower(Variant::Columns, lacking, 3)));

        double cyl = -1.5, axis = 90;
        // In columns the cylinder changes sign and the axis turns from 90 to 180, as for
        // refraction.
        applyCornealCylinderNotation(Variant::Columns, cyl, axis, 1);
        QCOMPARE(cyl, 1.5);
        QCOMPARE(axis, 180.0);
        cyl = -1.5, axis = 90;
        applyCornealCylinderNotation(Variant::MeasurementMap, cyl, axis, 1);
        QCOMPARE(cyl, 1.5);
        QCOMPARE(axis, 90.0); // the map keeps corneal axes as stored
        // A zero cylinder has no direction to convert, so its axis stays at 30.
        cyl = 0, axis = 30;
        applyCornealCylinderNotation(Variant::Columns, cyl, axis, 1);
        QCOMPARE(axis, 30.0);
        for (const Variant variant : {Variant::Columns, Variant::MeasurementMap}) {
            cyl = -1.5, axis = 90;
            applyCornealCylinderNotation(variant, cyl, axis, 0); // minus notation leaves both
            QCOMPARE(QList<double>({cyl, axis}), QList<double>({-1.5, 90.0}));
        }
    }

    // The one rounding rule of shown numbers: half away from zero on the shortest
    // decimal text of the double.
    void decimalText_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<int>("decimals");
        QTest::addColumn<QString>("text");
        const double nan = std::numeric_limits<double>::quiet_NaN();
        const double inf = std::numeric_limits<double>::infinity();
        // The double nearest to 42.275 is a little smaller, so rounding its binary value would
        // give 42.27. Its shortest text is "42.275", a tie that goes up.
        QTest::newRow("42.275, held below its tie") << 42.275 << 2 << "42.28";
        QTest::newRow("7.005") << 7.005 << 2 << "7.01";
        QTest::newRow("2.675") << 2.675 << 2 << "2.68";
        QTest::newRow("-1.005") << -1.005 << 2 << "-1.01";
        // 43.125 is exact in binary, so this is a real tie; rounding half to even would give
        // 43.12.
        QTest::newRow("43.125, an exact tie") << 43.125 << 2 << "43.13";
        QTest::newRow("-1.125") << -1.125 << 2 << "-1.13";
        QTest::newRow("42.27499 stays below") << 42.27499 << 2 << "42.27";
        QTest::newRow("0.0545 at three") << 0.0545 << 3 << "0.055";
        // The sum is 1.3000000000000003 as a double; the noise at the end must not show.
        QTest::newRow("1.10 + 0.20") << 1.1 + 0.2 << 2 << "1.30";
        QTest::newRow("0.10 + 0.20") << 0.1 + 0.2 << 2 << "0.30";
        // 337.5 / 7.45 is 45.302..., so the trailing zero of "45.30" has to be written out.
        QTest::newRow("a computed power") << 337.5 / 7.45 << 2 << "45.30";
        // Half to even would give 2 here and -0 in the next row.
        QTest::newRow("2.5 at none") << 2.5 << 0 << "3";
        QTest::newRow("-0.5 at none") << -0.5 << 0 << "-1";
        // A negative value too small to show keeps its minus sign, whereas negative zero itself is
        // written without one.
        QTest::newRow("-0.004 keeps its sign") << -0.004 << 2 << "-0.00";
        QTest::newRow("negative zero") << -0.0 << 2 << "0.00";
        QTest::newRow("tiny") << 1e-20 << 2 << "0.00";
        // The first significant digit lies far behind the last decimal shown; it must neither
        // round up nor bring in an exponent.
        QTest::newRow("far below any step") << 1e-44 << 2 << "0.00";
        QTest::newRow("far below any step, negative") << -1e-44 << 2 << "-0.00";
        QTest::newRow("four places") << 0.12345 << 4 << "0.1235";
        QTest::newRow("large") << 12345678.125 << 2 << "12345678.13";
        // Doubles of this size have no fractional part. The digits are still written in full,
        // without an exponent, and with the decimal asked for.
        QTest::newRow("beyond fractions") << 1e20 << 1 << "100000000000000000000.0";
        QTest::newRow("NaN") << nan << 2 << "nan";
        QTest::newRow("infinity") << -inf << 2 << "-inf";
    }
    void decimalText()
    {
        QFETCH(double, value);
        QFETCH(int, decimals);
        QFETCH(QString, text);
        QCOMPARE(DecimalRounding::fixed(value, decimals), text);
        // The rounded number must agree with the rounded text. NaN and infinity are checked as
        // text only.
        if (std::isfinite(value))
            QCOMPARE(DecimalRounding::toDecimals(value, decimals), text.toDouble());
    }

    // The same rule for steps other than decimals: perUnit gives the number of steps in 1, so 4
    // means quarters, while step gives whole multiples. The row uses the one that is not 0.
    void decimalSteps_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<int>("perUnit"); // 0: a whole step of `step`
        QTest::addColumn<int>("step");
        QTest::addColumn<double>("rounded");
        QTest::newRow("quarter tie") << 0.125 << 4 << 0 << 0.25;
        QTest::newRow("quarter negative tie") << -0.125 << 4 << 0 << -0.25;
        QTest::newRow("quarter") << 1.37 << 4 << 0 << 1.25;
        // 1.0625 * 8 = 8.5 goes to 9, and 9 / 8 = 1.125.
        QTest::newRow("eighth tie") << 1.0625 << 8 << 0 << 1.125;
        // In doubles 1.005 * 100 falls just short of 100.5, so multiplying and rounding would give
        // 1.00.
        QTest::newRow("hundredth as given") << 1.005 << 100 << 0 << 1.01;
        QTest::newRow("5 degrees tie") << 2.5 << 0 << 5 << 5.0;
        QTest::newRow("5 degrees negative tie") << -2.5 << 0 << 5 << -5.0;
        // 85 / 10 = 8.5 goes to 9, which makes 90.
        QTest::newRow("10 degrees tie") << 85.0 << 0 << 10 << 90.0;
        QTest::newRow("10 degrees") << 84.0 << 0 << 10 << 80.0;
        QTest::newRow("whole degree") << 87.5 << 0 << 1 << 88.0;
    }
    void decimalSteps()
    {
        QFETCH(double, value);
        QFETCH(int, perUnit);
        QFETCH(int, step);
        QFETCH(double, rounded);
        QCOMPARE(perUnit > 0 ? DecimalRounding::toFraction(value, perUnit)
                             : DecimalRounding::toMultiple(value, step),
                 rounded);
    }

    // Whole years, as the report and the upload give the age (-1: none).
    void ageInYears_data()
    {
        // The birthday is text in the order day/month/year.
        QTest::addColumn<QString>("birthday");
        QTest::addColumn<QDate>("today");
        QTest::addColumn<int>("years");
        // 2025 - 2020 is 5, less one because the birthday is still a day away.
        QTest::newRow("a day before 5") << "15/06/2020" << QDate(2025, 6, 14) << 4;
        QTest::newRow("5 on the birthday") << "15/06/2020" << QDate(2025, 6, 15) << 5;
        // In a year without 29 February the year is completed on 1 March, not on 28 February.
        QTest::newRow("29 February, on 28 February") << "29/02/2020" << QDate(2021, 2, 28) << 0;
        QTest::newRow("29 February, on 1 March") << "29/02/2020" << QDate(2021, 3, 1) << 1;
        QTest::newRow("29 February, in a leap year") << "29/02/2020" << QDate(2024, 2, 29) << 4;
        // 29 days old is an age of 0, which is a known age and must not be mistaken for none.
        QTest::newRow("under a month is known") << "15/06/2025" << QDate(2025, 7, 14) << 0;
        QTest::newRow("future") << "16/06/2025" << QDate(2025, 6, 15) << -1;
        // 2021 had no 29 February, so the text is no date and there is no age.
        QTest::newRow("impossible") << "29/02/2021" << QDate(2025, 6, 15) << -1;
        QTest::newRow("empty") << "" << QDate(2025, 6, 15) << -1;
    }
    void ageInYears()
    {
        QFETCH(QString, birthday);
        QFETCH(QDate, today);
        // The function returns an optional; value_or(-1) makes its empty state comparable with the
        // column.
        QTEST(PatientAge::years(birthday, today).value_or(-1), "years");
    }

    // A write larger than Qt's buffer that the system takes only in part (a disk that
    // fills inside it, the file-size limit) fails, though the writer ignores counts: the
    // file is refused with the system's cause and the older file keeps its bytes.
    void aWriteTakenInPartFailsTheFile_data()
    {
        QTest::addColumn<bool>("fullDisk");
        QTest::addColumn<int>("fault");
        // The same course is run against two causes, and each must be reported as its own fault.
        QTest::newRow("disk that fills") << true << int(ProjectEnums::EXPORT_DISK_FULL);
        QTest::newRow("file-size limit") << false << int(ProjectEnums::EXPORT_FILE_TOO_LARGE);
    }
    void aWriteTakenInPartFailsTheFile()
    {
        QFETCH(bool, fullDisk);
        QFETCH(int, fault);
        const QByteArray older = "the file that was there";
        QTemporaryDir dir;
        // Declared outside the branch, so that the mounted folder lives until the checks at the
        // end have read from it.
        std::optional<FullFolder> full;
        QString path = dir.filePath("f.bin");
        if (fullDisk) {
            // The older file is put in before the folder is filled, and 40960 bytes are left for
            // the new one.
            full.emplace(QMap<QString, QByteArray>{{"f.bin", older}}, 40 * 1024);
            if (!full->isFull())
                QSKIP(qPrintable(full->whyNot()));
            path = full->filePath("f.bin");
        } else {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly) && file.write(older) == older.size());
        }
        qint64 first = 0;
        qint64 second = 0;
        bool committed = true;
        QString error;
        {
            // Declared before the file, so it is destroyed after it: the limit covers the commit
            // and is lifted before the checks below.
            std::optional<FileSizeLimit> limit;
            if (!fullDisk) {
                limit.emplace(50000);
                QVERIFY(limit->isSet());
            }
            WholeSaveFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            // 10000 bytes fit within both bounds, 40960 and 50000, so this write succeeds.
            first = file.write(QByteArray(10000, 'a'));
            // Together with the first this makes 110000 bytes, more than either bound, so the
            // system takes only part and the write must report -1.
            second = file.write(QByteArray(100000, 'b'));
            // Called in spite of the failed write, like a writer that ignores the counts; the
            // commit itself has to refuse.
            committed = SavedFile::commit(file, &error);
        }
        QCOMPARE(first, 10000);
        QCOMPARE(second, -1);
        QVERIFY(!committed);
        // The fault is found from the error text alone, so the text must carry the system's cause.
        QCOMPARE(SavedFile::errorFault(error), fault);
        QFile kept(path);
        QVERIFY(kept.open(QIODevice::ReadOnly));
        QCOMPARE(kept.readAll(), older);
        // No temporary file may stay beside the older one. The .filler of the full folder is not
        // listed, as QDir::Files leaves out hidden files.
        QCOMPARE(QFileInfo(path).dir().entryList(QDir::Files), QStringList{"f.bin"});
    }
};

// Sets up a QCoreApplication only, so the tests need no display.
QTEST_GUILESS_MAIN(TestCommon)
#include "tst_common.moc"
