#include "childprocess.h"
#include "killatcall.h"
#include "scriptedprompt.h"
#include "testmain.h"
#include "workbookstorefixture.h"

#include "app/paths.h"
#include "workbooks/workbookscache.h"
#include "workbooks/workbooksmanager.h"

#include <QScopeGuard>
#include <QSignalSpy>

using namespace quvarin::test;

// The move of an earlier version's downloads ended at every step in turn, as by a power cut: the
// next move leaves each workbook whole in the download folder, its old folder gone, and nothing of
// the move behind; a newer download beside an old one is never written into.
class TestWorkbookMoveKill : public QObject
{
    Q_OBJECT

    std::unique_ptr<CWorkbooksManager> m_manager;
    CWorkbooksCache *c = nullptr;
    // Per workbook, its files as the old folder holds them.
    QMap<QString, QMap<QString, QByteArray>> m_files;

    void open()
    {
        m_manager = std::make_unique<CWorkbooksManager>();
        m_manager->setCurrentUser(QStringLiteral("anna"), 7, false);
        c = m_manager->m_pCache;
    }

    bool moveOld()
    {
        QSignalSpy ended(c, &CWorkbooksCache::oldDownloadsMoveEnded);
        c->copyOldDownaloadFolder();
        return ended.wait(120000);
    }

    // m1 moves whole into a new folder; m2 was downloaded again, its new video the size of the old.
    bool lay()
    {
        QDir(configFolder()).removeRecursively();
        open();
        const QString old = c->m_workbooksFolder;
        QByteArray video(150 * 1024, Qt::Uninitialized);
        for (int i = 0; i < video.size(); ++i)
            video[i] = char(i * 13 % 251);
        m_files["m1"] = { { "index.json", "{\"json_file\": \"" + old.toUtf8() + "/m1/workbook.json\"}" },
            { "s.json", "{}" }, { "workbook.json", "[{}]" }, { "assets/v.mp4", video } };
        m_files["m2"] = { { "assets/v.mp4", "the old video" }, { "assets/w.mp4", "second clip" } };
        bool laid = writeFile(c->m_downloadFolder + "/m2/index.json", "{}")
            && writeFile(c->m_downloadFolder + "/m2/s.json", "{}")
            && writeFile(c->m_downloadFolder + "/m2/assets/v.mp4", "the new video");
        for (const QString &id : m_files.keys()) {
            laid = laid && QDir().mkpath(old + "/download/" + id);
            for (auto file = m_files[id].cbegin(); file != m_files[id].cend(); ++file)
                laid = laid && writeFile(old + "/" + id + "/" + file.key(), file.value());
        }
        return laid;
    }

private slots:
    void cleanup() { m_manager.reset(); }

    void everyStepOfTheMove()
    {
        ScriptedPrompt prompt;
        CPrompt *previous = CPrompt::setBackend(&prompt);
        const auto restore = qScopeGuard([previous] { CPrompt::setBackend(previous); });
        bool ranToItsEnd = false;
        for (long n = 1; n < 1000 && !ranToItsEnd; ++n) {
            QVERIFY(lay());
            const auto rootEntries = [this] {
                return QDir(c->storeRoot()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
            };
            const QStringList rootBefore = rootEntries();
            prompt.reset();
            const pid_t child = inChild([this, n] {
                killatcall::arm(n);
                const bool moved = moveOld();
                killatcall::arm(0);
                return moved ? 0 : 1;
            });
            const int outcome = childOutcome(child);
            QVERIFY2(outcome == 0 || outcome == -SIGKILL, qPrintable(QString("call %1: %2").arg(n).arg(outcome)));
            ranToItsEnd = outcome == 0;

            // A fresh start moves what the kill left.
            m_manager.reset();
            open();
            QVERIFY2(moveOld(), qPrintable(QString("call %1").arg(n)));
            const QString moved = c->m_downloadFolder;
            QMap<QString, QByteArray> m1 = m_files["m1"];
            m1["index.json"].replace("workbooks", "download");
            const QMap<QString, QByteArray> m2 { { "index.json", "{}" }, { "s.json", "{}" },
                { "assets/v.mp4", "the new video" } };
            for (const auto &[id, files] : { std::pair { QString("m1"), m1 }, std::pair { QString("m2"), m2 } }) {
                QStringList tree = QStringList(files.keys()) << "assets";
                tree.sort();
                QVERIFY2(treeOf(moved + "/" + id) == tree,
                    qPrintable(QString("call %1 %2: %3").arg(n).arg(id, treeOf(moved + "/" + id).join(' '))));
                for (auto file = files.cbegin(); file != files.cend(); ++file)
                    QVERIFY2(readFile(moved + "/" + id + "/" + file.key()) == file.value(),
                        qPrintable(QString("call %1: %2/%3").arg(n).arg(id, file.key())));
            }
            // m1's old folder is gone, and the entry naming it; m2's stays whole.
            QVERIFY2(!QFileInfo::exists(c->m_workbooksFolder + "/m1"), qPrintable(QString("call %1").arg(n)));
            QVERIFY2(!QFileInfo::exists(c->m_workbooksFolder + "/download/m1"), qPrintable(QString("call %1").arg(n)));
            for (auto file = m_files["m2"].cbegin(); file != m_files["m2"].cend(); ++file)
                QCOMPARE(readFile(c->m_workbooksFolder + "/m2/" + file.key()), file.value());
            QCOMPARE(rootEntries(), rootBefore);
            // Only m2 is told of.
            QCoreApplication::processEvents();
            QCOMPARE(prompt.texts().size(), 1);
            QVERIFY(prompt.texts().first().contains(moved + "/m2 holds another download of this workbook"));
            // A moved workbook the user removes stays removed.
            QVERIFY(c->deleteDownloadWorkbookFolder("m1"));
            QVERIFY(moveOld());
            QVERIFY2(!QFileInfo::exists(moved + "/m1"), qPrintable(QString("call %1").arg(n)));
        }
        QVERIFY(ranToItsEnd);
    }
};

QUVARIN_TEST_MAIN(TestWorkbookMoveKill)
#include "tst_workbookmovekill.moc"
