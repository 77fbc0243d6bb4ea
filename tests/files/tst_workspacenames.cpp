#include "testmain.h"

#include "app/settings.h"
#include "app/sorvantasignals.h"
#include "core/databranch.h"
#include "core/datafolder.h"
#include "core/datamanager.h"
#include "files/workspacefile.h"
#include "files/workspacenames.h"

#include <QDataStream>
#include <QTemporaryDir>
#include <QtEndian>

#include <memory>

#include <fcntl.h>
#include <unistd.h>

using workspacenames::Names;

namespace
{

// The file open read-only for as long as it lives.
struct OpenFile {
    explicit OpenFile(const QString &path)
        : fd(::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC))
    {
    }
    ~OpenFile()
    {
        if (fd >= 0)
            ::close(fd);
    }
    int fd;
};

void writeHeader(QDataStream &out)
{
    out << qint16(workspacefile::TagMarker) << s_fileMarker << qint16(workspacefile::TagFormat)
        << s_fileFormat;
    out << qint16(workspacefile::TagDate) << qint32(16) << qint32(12) << qint32(2026);
}

} // namespace

// Whether another workspace file names a copy beside it, read only where a name can lie.
class TestWorkspaceNames : public QObject
{
    Q_OBJECT
private slots:
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
        m_settings = std::make_unique<CSettings>();
        m_data = std::make_unique<CDataManager>();
        m_hub = std::make_unique<CSorvantaSignals>();
    }
    void cleanup()
    {
        m_hub.reset();
        m_data.reset();
        m_settings.reset();
        m_dir.reset();
    }

    // A workspace of some 5 MiB, every kind of series record in it, written by the program's own
    // run and series writers: its names are found, in the run records before the samples and in
    // the video block after them, reading a few KiB of it.
    void findsNamesReadingAroundTheSamples_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("expected");
        QTest::newRow("in the video block after the samples") << "lab.avi" << int(Names::Yes);
        QTest::newRow("in a run record") << "run-film.avi" << int(Names::Yes);
        QTest::newRow("named nowhere") << "lab-1.avi" << int(Names::No);
        QTest::newRow("only in the samples' bytes")
            << (QString(QChar(0x4142)) + QChar(0x4344)) << int(Names::No);
    }
    void findsNamesReadingAroundTheSamples()
    {
        QFETCH(QString, name);
        QFETCH(int, expected);
        CDataFolder *run = m_data->CreateDataFolder();
        run->m_VideoPath = QStringLiteral("run-film.avi");
        run->AddVideoFrameAndSampleIndex(40, 1);
        run->AddVideoFrameAndSampleIndex(80, 2);
        const int plain = m_data->CreateDataBranch(1, 0.01, 0, 0, run->m_Key);
        run->AddBranchKey(plain);
        CDataBranch *samples = m_data->GetDataBranch(plain);
        // A sample whose bytes spell a name: the reader takes them as a number, never as a name.
        const QByteArray spelled = QByteArray::fromHex("4142434441424344");
        for (int i = 0; i < 300000; ++i)
            samples->AddSample(i, i == 1000 ? qFromBigEndian<double>(spelled.constData()) : double(i % 97));
        const int manual = m_data->CreateDataBranch(int(CDataManager::ManualXSensor), 0, 0, 0, run->m_Key);
        CDataBranch *derived = m_data->GetDataBranch(manual);
        derived->AddSample(1, 2);
        derived->m_ManualTimes.Add(1.5);
        derived->m_MidPoints.Add(3);
        derived->m_Systolic = 120.0f;
        derived->addErrorBarValues(1.0, 0.5);
        derived->m_StdevMeans.Add(0.2);
        derived->m_StdevValues.Add(0.1);
        derived->m_ChildKeys.Add(plain);
        derived->m_ErrorBarKeys.Add(plain);
        derived->m_FunctionName = QStringLiteral("fit");

        const QString path = m_dir->filePath(QStringLiteral("big.swk"));
        {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            QDataStream out(&file);
            writeHeader(out);
            QCOMPARE(m_data->SaveAllBranchesAndFoldersToFile(&out), 0);
            out << qint16(1111) << qint16(1113) << qint16(1100) << QStringLiteral("Video") << qint16(1114)
                << qint16(1701) << QStringLiteral("lab.avi") << qint16(1112);
            QCOMPARE(out.status(), QDataStream::Ok);
        }
        QVERIFY(QFileInfo(path).size() > 4 * 1024 * 1024);
        // Only at the samples the bytes spell the name.
        QVERIFY(quvarin::test::readAll(path).contains(spelled));

        OpenFile file(path);
        QVERIFY(file.fd >= 0);
        qint64 budget = workspacenames::FolderLimit;
        QVERIFY(workspacenames::beginsAsWorkspace(file.fd, &budget));
        QCOMPARE(int(workspacenames::names(file.fd, name, &budget)), expected);
        QVERIFY2(workspacenames::FolderLimit - budget < 64 * 1024,
            qPrintable(QString::number(workspacenames::FolderLimit - budget)));
    }

    // What cannot be known within the bytes it may read may name it: a huge sparse file that
    // begins as a workspace, or a look at the folder that has read its share. A file that stops
    // inside a series, or whose series is out of step, is read on to its end.
    void boundedWhereItCannotTell_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<qint64>("budget");
        QTest::addColumn<int>("expected");
        QTest::newRow("4 GiB of nothing after the header")
            << "sparse" << workspacenames::FolderLimit << int(Names::Unknown);
        QTest::newRow("the folder's share spent") << "small" << qint64(100) << int(Names::Unknown);
        QTest::newRow("series out of step, the name after it")
            << "out of step" << workspacenames::FolderLimit << int(Names::Yes);
        QTest::newRow("cut inside the samples") << "cut" << workspacenames::FolderLimit << int(Names::No);
    }
    void boundedWhereItCannotTell()
    {
        QFETCH(QString, kind);
        QFETCH(qint64, budget);
        QFETCH(int, expected);
        const QString path = m_dir->filePath(QStringLiteral("zz.swk"));
        {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            QDataStream out(&file);
            writeHeader(out);
            if (kind == QLatin1String("out of step")) {
                // The array's count word is not the reader's: it stops there.
                out << qint16(12) << qint16(806) << qint16(1000) << qint32(3) << qint16(999);
                out << qint16(1111) << qint16(1701) << QStringLiteral("lab.avi") << qint16(1112);
            } else if (kind == QLatin1String("cut")) {
                out << qint16(12) << qint16(806) << qint16(1000) << qint32(1000000) << qint16(1001) << 1.0;
            } else if (kind == QLatin1String("small")) {
                out << qint16(1111) << qint16(1701) << QStringLiteral("lab.avi") << qint16(1112);
            }
        }
        if (kind == QLatin1String("sparse"))
            QVERIFY(QFile(path).resize(qint64(4) << 30));
        OpenFile file(path);
        QVERIFY(file.fd >= 0);
        const qint64 given = budget;
        QCOMPARE(int(workspacenames::names(file.fd, QStringLiteral("lab.avi"), &budget)), expected);
        QVERIFY2(given - budget <= workspacenames::FileLimit, qPrintable(QString::number(given - budget)));
    }

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<CSettings> m_settings;
    std::unique_ptr<CDataManager> m_data;
    std::unique_ptr<CSorvantaSignals> m_hub;
};

QUVARIN_TEST_MAIN(TestWorkspaceNames)
#include "tst_workspacenames.moc"
