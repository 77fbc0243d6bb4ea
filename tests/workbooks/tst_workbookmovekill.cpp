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
// the move behind; a newer download beside an old one is never written into, and its old folder
// stays. The removal of such a download ended at every step leaves nothing that comes back.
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

    // A newer download of the workbook, in the download folder.
    bool layNewer(const QString &id)
    {
        const QString folder = c->m_downloadFolder + "/" + id;
        return writeFile(folder + "/index.json", "{}") && writeFile(folder + "/s.json", "{}")
            && writeFile(folder + "/assets/v.mp4", "the new video");
    }

    bool holdsNewer(const QString &id)
    {
        const QString folder = c->m_downloadFolder + "/" + id;
        return treeOf(folder) == QStringList { "assets", "assets/v.mp4", "index.json", "s.json" }
        && readFile(folder + "/assets/v.mp4") == "the new video";
    }

    // m1 moves whole into a new folder; m2 was downloaded again, its new video the size of the
    // old. m3's copy was noted as placed when a start ended, and a newer download took its place.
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
        m_files["m3"] = { { "s.json", "{}" }, { "assets/v.mp4", video } };
        bool laid = layNewer("m2") && layNewer("m3");
        for (const QString &id : m_files.keys()) {
            laid = laid && QDir().mkpath(old + "/download/" + id);
            for (auto file = m_files[id].cbegin(); file != m_files[id].cend(); ++file) {
                laid = laid && writeFile(old + "/" + id + "/" + file.key(), file.value());
                if (id == "m3")
                    laid = laid
                        && writeFile(c->storeRoot() + "/%moving/copies/m3/" + file.key(), file.value());
            }
        }
        return laid && writeFile(c->storeRoot() + "/%moving/placed/m3", {});
    }

    // Runs step in a child that the n-th call ends: 0 when it ran to its end and returned true,
    // -SIGKILL when the call ended it. The program then starts afresh.
    int endedAt(long n, const std::function<bool()> &step)
    {
        const pid_t child = inChild([n, &step] {
            killatcall::arm(n);
            const bool done = step();
            killatcall::arm(0);
            return done ? 0 : 1;
        });
        const int outcome = childOutcome(child);
        m_manager.reset();
        open();
        return outcome;
    }

    QStringList rootEntries() const
    {
        return QDir(c->storeRoot()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    }

    // The old folder of a download that stays, as it was laid.
    bool oldFolderWhole(const QString &id)
    {
        const QString folder = c->m_workbooksFolder + "/" + id;
        for (auto file = m_files[id].cbegin(); file != m_files[id].cend(); ++file) {
            if (readFile(folder + "/" + file.key()) != file.value())
                return false;
        }
        return QFileInfo(c->m_workbooksFolder + "/download/" + id).isDir();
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
            QStringList rootBefore = rootEntries();
            rootBefore.removeOne("%moving");
            prompt.reset();
            const int outcome = endedAt(n, [this] { return moveOld(); });
            QVERIFY2(outcome == 0 || outcome == -SIGKILL, qPrintable(QString("call %1: %2").arg(n).arg(outcome)));
            ranToItsEnd = outcome == 0;

            // A fresh start moves what the kill left.
            QVERIFY2(moveOld(), qPrintable(QString("call %1").arg(n)));
            const QString moved = c->m_downloadFolder;
            QMap<QString, QByteArray> m1 = m_files["m1"];
            m1["index.json"].replace("workbooks", "download");
            QStringList tree = QStringList(m1.keys()) << "assets";
            tree.sort();
            QVERIFY2(treeOf(moved + "/m1") == tree,
                qPrintable(QString("call %1: %2").arg(n).arg(treeOf(moved + "/m1").join(' '))));
            for (auto file = m1.cbegin(); file != m1.cend(); ++file)
                QVERIFY2(readFile(moved + "/m1/" + file.key()) == file.value(),
                    qPrintable(QString("call %1: m1/%2").arg(n).arg(file.key())));
            // m1's old folder is gone, and the entry naming it; m2's and m3's stay whole, beside
            // their newer downloads.
            QVERIFY2(!QFileInfo::exists(c->m_workbooksFolder + "/m1"), qPrintable(QString("call %1").arg(n)));
            QVERIFY2(!QFileInfo::exists(c->m_workbooksFolder + "/download/m1"), qPrintable(QString("call %1").arg(n)));
            for (const QString &id : { "m2", "m3" })
                QVERIFY2(
                    holdsNewer(id) && oldFolderWhole(id), qPrintable(QString("call %1 %2").arg(n).arg(id)));
            QCOMPARE(rootEntries(), rootBefore);
            // Only m2 and m3 are told of.
            QCoreApplication::processEvents();
            QCOMPARE(prompt.texts().size(), 1);
            for (const QString &id : { "m2", "m3" })
                QVERIFY(prompt.texts().first().contains(
                    moved + "/" + id + " holds another download of this workbook"));
            // A moved workbook the user removes stays removed.
            QVERIFY(c->deleteDownloadWorkbookFolder("m1"));
            QVERIFY(moveOld());
            QVERIFY2(!QFileInfo::exists(moved + "/m1"), qPrintable(QString("call %1").arg(n)));
        }
        QVERIFY(ranToItsEnd);
    }

    // The user removes m2's newer download, its kept old folder with it, and the program ends at
    // a step of that removal: a fresh start never brings m2 back, and the removal done again
    // leaves nothing of it.
    void everyStepOfTheRemoval()
    {
        ScriptedPrompt prompt;
        CPrompt *previous = CPrompt::setBackend(&prompt);
        const auto restore = qScopeGuard([previous] { CPrompt::setBackend(previous); });
        bool ranToItsEnd = false;
        for (long n = 1; n < 1000 && !ranToItsEnd; ++n) {
            const QString at = QString("call %1").arg(n);
            QVERIFY(lay());
            QVERIFY(moveOld());
            const QStringList rootBefore = rootEntries();
            const int outcome = endedAt(n, [this] { return c->deleteDownloadWorkbookFolder("m2"); });
            QVERIFY2(outcome == 0 || outcome == -SIGKILL, qPrintable(QString("%1: %2").arg(at).arg(outcome)));
            ranToItsEnd = outcome == 0;

            QVERIFY2(moveOld(), qPrintable(at));
            // Still the newer download, or nothing: never the old copy.
            const QString download = c->m_downloadFolder + "/m2";
            QVERIFY2(holdsNewer("m2") || !QFileInfo::exists(download), qPrintable(at));
            QVERIFY2(!ranToItsEnd || !QFileInfo::exists(download), qPrintable(at));
            QVERIFY2(!QFileInfo::exists(download) || oldFolderWhole("m2")
                    || !QFileInfo::exists(c->m_workbooksFolder + "/download/m2"),
                qPrintable(at));
            QVERIFY2(c->deleteDownloadWorkbookFolder("m2"), qPrintable(at));
            QVERIFY(moveOld());
            QVERIFY2(!QFileInfo::exists(download), qPrintable(at));
            QVERIFY2(!QFileInfo::exists(c->m_workbooksFolder + "/m2"), qPrintable(at));
            QVERIFY2(!QFileInfo::exists(c->m_workbooksFolder + "/download/m2"), qPrintable(at));
            QCOMPARE(rootEntries(), rootBefore);
        }
        QVERIFY(ranToItsEnd);
    }
};

QUVARIN_TEST_MAIN(TestWorkbookMoveKill)
#include "tst_workbookmovekill.moc"
