/*
 * Checks that making a BVDicomWrapper gives DCMTK its data dictionary when the toolkit finds none,
 * and that an empty copy on disk is filled from the bundled resource. It is one test with a fixed
 * order, because DCMTK's dictionary is global to the process and can be seen unloaded only before
 * the first wrapper is made.
 */
#include "bvdicomwrapper.h"
#include "testenvironment.h"

#include <dcmtk/config/osconfig.h>
#include <dcmtk/dcmdata/dcdict.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTest>

// A toolkit without a dictionary of its own: the bundled one is copied and loaded once.
class TestDicomDictionary : public QObject
{
    Q_OBJECT

    TestEnvironment m_env;

private slots:
    void anEmptyCopyIsReplacedFromTheBundle()
    {
        // Set before dcmDataDict is first used, since DCMTK reads this variable when it loads its
        // dictionary.
        qputenv("DCMDICTPATH", QFile::encodeName(m_env.root() + "/none/dicom.dic"));
        QVERIFY(!dcmDataDict.isDictionaryLoaded());

        const QString path = BVDicomWrapper::dictionaryPath();
        QVERIFY(QDir().mkpath(QFileInfo(path).absolutePath()));
        QFile empty(path);
        QVERIFY(empty.open(QIODevice::WriteOnly));
        empty.close();

        BVDicomWrapper first;
        QVERIFY(dcmDataDict.isDictionaryLoaded());
        QFile bundled(":/dicom/dicom.dic");
        QVERIFY(bundled.open(QIODevice::ReadOnly));
        QFile copy(path);
        QVERIFY(copy.open(QIODevice::ReadOnly));
        QCOMPARE(copy.readAll(), bundled.readAll());

        // A later instance touches nothing.
        QVERIFY(QFile::remove(path));
        BVDicomWrapper second;
        QVERIFY(!QFileInfo::exists(path));

        // With the copy gone from the disk, the second instance must still be able to write a
        // file.
        QSignalSpy created(&second, &BVDicomWrapper::dicomCreated);
        const QVariantMap map{{"patient", QVariantMap{{"name", "Ann"}, {"id", "P-1"}}},
                              {"rightEye", QVariantMap{{"sphere", -1.0}}}};
        QVERIFY(second.generateDicom(m_env.root() + "/one.dcm", map));
        QCOMPARE(created.count(), 1);
    }
};

QTEST_MAIN(TestDicomDictionary)
#include "tst_dicomdictionary.moc"
