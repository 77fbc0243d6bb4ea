#include "testmain.h"

#include "app/paths.h"

class TestPaths : public QObject
{
    Q_OBJECT
private slots:
    // The hermetic environment must redirect every folder the program writes to.
    void configFolderLiesInsideTheTestHome()
    {
        const QString home = quvarin::test::environment().home();
        QVERIFY2(configFolder().startsWith(home), qPrintable(configFolder()));
    }
};

QUVARIN_TEST_MAIN(TestPaths)
#include "tst_paths.moc"
