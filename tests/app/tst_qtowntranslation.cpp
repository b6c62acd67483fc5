// Qt's own texts (the buttons of its file dialog) in the language the screens choose,
// and back in English.
#include "qtowntranslation.h"

#include <QCoreApplication>
#include <QTest>

// The texts are looked up through QCoreApplication::translate at the moment of each call, so the
// same two helpers show the effect of every translation.use(). Each data row gives a language code
// and the two texts expected under it.
class TestQtOwnTranslation : public QObject
{
    Q_OBJECT

    static QString save() { return QCoreApplication::translate("QPlatformTheme", "Save"); }
    static QString cancel() { return QCoreApplication::translate("QPlatformTheme", "Cancel"); }

private slots:
    void textsFollowTheLanguage_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("save");
        QTest::addColumn<QString>("cancel");
        QTest::newRow("German") << "DE"
                                << "Speichern"
                                << "Abbrechen";
        QTest::newRow("Arabic") << "AR"
                                << "احفظ"
                                << "ألغِ";
        QTest::newRow("Traditional Chinese") << "ZHT"
                                             << "儲存"
                                             << "取消";
        QTest::newRow("Danish") << "DK"
                                << "Gem"
                                << "Annuller";
        // Qt has none for Greek: its texts stay English.
        QTest::newRow("Greek") << "EL"
                               << "Save"
                               << "Cancel";
    }
    void textsFollowTheLanguage()
    {
        // These locals hide the static helpers of the same names, which is why the comparisons
        // below call save() and cancel() through the class name.
        QFETCH(QString, code);
        QFETCH(QString, save);
        QFETCH(QString, cancel);
        QtOwnTranslation translation;
        // use() answers true when the language changes, for Greek too, whose texts stay English.
        QVERIFY(translation.use(code));
        QCOMPARE(TestQtOwnTranslation::save(), save);
        QCOMPARE(TestQtOwnTranslation::cancel(), cancel);
        // The language already in use is no change, so the same code a second time answers false.
        QVERIFY(!translation.use(code));
        // Going back to English is a change again, and both texts must return to Qt's source
        // strings.
        QVERIFY(translation.use("EN"));
        QCOMPARE(TestQtOwnTranslation::save(), QStringLiteral("Save"));
        QCOMPARE(TestQtOwnTranslation::cancel(), QStringLiteral("Cancel"));
    }
};

QTEST_GUILESS_MAIN(TestQtOwnTranslation)
#include "tst_qtowntranslation.moc"
