#include "testmain.h"

#include "files/workspacebesidefile.h"

#include <QDir>
#include <QTemporaryDir>

using quvarin::test::readAll;
using quvarin::test::writeAll;

// What a save that was ended half-way leaves beside a workspace file, and how the next open or
// save of that file settles it.
class TestWorkspaceBesideFile : public QObject
{
    Q_OBJECT
private slots:
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
        QVERIFY(writeAll(path("lab.swk"), "the workspace as saved before"));
        QVERIFY(writeAll(path("lab.avi"), "the video it was saved with"));
        QVERIFY(QDir(m_dir->path()).mkdir(QStringLiteral("sub")));
        QVERIFY(writeAll(path("sub/user.avi"), "a video of the user's"));
    }
    void cleanup() { m_dir.reset(); }

    // The save is ended at a step; settled, the copy beside lab.swk is the one it names (the
    // old one unless the new workspace file was committed) and nothing the save wrote is left.
    // A note that would move a file outside its folder, or that another workspace file's settling
    // finds, changes nothing.
    void settlesWhatAnEndedSaveLeft_data()
    {
        QTest::addColumn<QString>("endedAt");
        QTest::addColumn<QString>("settled");
        QTest::addColumn<QByteArray>("copy");
        QTest::newRow("staged, not placed") << "staged" << "lab.swk" << QByteArray("the video it was saved with");
        QTest::newRow("placed, not committed") << "placed" << "lab.swk" << QByteArray("the video it was saved with");
        QTest::newRow("committed, not kept") << "committed" << "lab.swk" << QByteArray("the new video");
        QTest::newRow("note naming a file outside") << "outside" << "lab.swk" << QByteArray("the new video");
        QTest::newRow("another workspace file settled") << "placed" << "other.swk" << QByteArray("the new video");
    }
    void settlesWhatAnEndedSaveLeft()
    {
        QFETCH(QString, endedAt);
        QFETCH(QString, settled);
        QFETCH(QByteArray, copy);
        CBesideFile file;
        QString failure;
        QVERIFY2(file.begin(path("lab.swk"), path("lab.avi"), &failure), qPrintable(failure));
        QVERIFY(writeAll(file.stagedPath(), "the new video"));
        if (endedAt != QLatin1String("staged"))
            QVERIFY2(file.place(&failure), qPrintable(failure));
        QCOMPARE(readAll(path("lab.avi")), endedAt == QLatin1String("staged") ? QByteArray("the video it was saved with")
                                                                              : QByteArray("the new video"));
        if (endedAt == QLatin1String("committed"))
            QVERIFY(writeAll(path("lab.swk"), "the new workspace"));
        const QStringList hidden = hiddenFiles();
        if (endedAt == QLatin1String("outside")) {
            const QStringList notes = hiddenFiles().filter(QStringLiteral(".saving"));
            QCOMPARE(notes.size(), 1);
            QByteArray text = readAll(path(notes.first()));
            text.replace("\nlab.avi\n", "\n..%2Fsub%2Fuser.avi\n");
            QVERIFY(writeAll(path(notes.first()), text));
        }

        // The object is gone as with the program: nothing of it runs.
        settleInterruptedSaves(path(settled));
        QCOMPARE(readAll(path("lab.avi")), copy);
        QCOMPARE(readAll(path("sub/user.avi")), QByteArray("a video of the user's"));
        if (endedAt == QLatin1String("outside") || settled != QLatin1String("lab.swk"))
            QCOMPARE(hiddenFiles(), hidden);
        else
            QCOMPARE(hiddenFiles(), QStringList());
    }

private:
    QString path(const char *name) const { return m_dir->filePath(QString::fromLatin1(name)); }
    QString path(const QString &name) const { return m_dir->filePath(name); }
    QStringList hiddenFiles() const
    {
        return QDir(m_dir->path()).entryList({ QStringLiteral(".*") }, QDir::Files | QDir::Hidden, QDir::Name);
    }

    std::unique_ptr<QTemporaryDir> m_dir;
};

QUVARIN_TEST_MAIN(TestWorkspaceBesideFile)
#include "tst_workspacebesidefile.moc"
