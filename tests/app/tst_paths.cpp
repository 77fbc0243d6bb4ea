#include "testmain.h"

#include "app/paths.h"

class TestPaths : public QObject
{
    Q_OBJECT
private slots:
    // The hermetic environment must redirect every folder the program writes to.
    void foldersLieInsideTheTestHome()
    {
        const QString home = quvarin::test::environment().home();
        QVERIFY2(configFolder().startsWith(home), qPrintable(configFolder()));
        QVERIFY2(appConfigFolder().startsWith(home), qPrintable(appConfigFolder()));
    }
};

QUVARIN_TEST_MAIN(TestPaths)
#include "tst_paths.moc"
