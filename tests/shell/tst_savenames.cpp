// The save and export commands through the real save dialog, a name typed without its
// extension or with blanks or dots at its end, where the file of the final name exists: that
// file is replaced only after a Yes, and no file of another name is written.

#include "testmain.h"

#include "savedialoguser.h"
#include "standinopener.h"

#include "app/desktopopener.h"
#include "app/settings.h"
#include "core/databranch.h"
#include "core/datafolder.h"
#include "core/datamanager.h"
#include "files/workspaceloader.h"
#include "files/workspacesaver.h"
#include "graph/graphwindow.h"
#include "research/researchprojectwindow.h"
#include "shell/mainwindow.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QUrl>

#include <algorithm>
#include <functional>
#include <memory>

Q_DECLARE_METATYPE(QMessageBox::StandardButton)

using namespace quvarin::test;

namespace
{
const QByteArray kKept("an older file, kept byte for byte");

} // namespace

class TestSaveNames : public QObject
{
    Q_OBJECT

    QTemporaryDir m_devices;
    QTemporaryDir m_pages;
    std::unique_ptr<QTemporaryDir> m_home;
    std::unique_ptr<MainWindow> m_window;
    // The research of the last export: kept until the test's end, as the desktop's answer for
    // its PDF goes to it.
    std::unique_ptr<CResearchWindow> m_research;
    StandInOpener m_desktop;
    int m_researches = 0;
    int m_runKey = -1;

    CWindowsManager &manager() const { return m_window->m_windowsManager; }

    void addRun()
    {
        CDataManager *data = CDataManager::m_pDataManager;
        CDataFolder *run = data->CreateDataFolder();
        run->m_Name = QStringLiteral("Run 1");
        const int key = data->CreateDataBranch(-1, 0.5, 0, 0, run->m_Key);
        run->AddBranchKey(key);
        m_runKey = key;
        for (int i = 0; i < 4; ++i)
            data->GetDataBranch(key)->AddSample(i, i * 2.5);
        manager().setHasDataToSave(true);
    }

    void exportResearch()
    {
        QFile page(m_pages.filePath(QStringLiteral("Empty.qml")));
        QVERIFY(page.open(QIODevice::WriteOnly));
        page.write("import QtQuick 2.12\nItem {}\n");
        page.close();
        m_research = std::make_unique<CResearchWindow>(
            nullptr, Qt::WindowFlags(), QUrl::fromLocalFile(page.fileName()));
        // A name of its own: the research of an earlier export is kept under its name, and a
        // window closed with a name already kept asks for another.
        m_research->setResearchName(QStringLiteral("Cress and light ") + QString::number(++m_researches));
        m_research->exportToPDF();
    }

    // The run drawn in the graph: a graph without a series has nothing to export.
    void exportCsv()
    {
        CGraphWindow *graph = manager().m_pCurrentGraph;
        CGraphPlot plot;
        plot.m_key = m_runKey;
        plot.m_name = QStringLiteral("Run 1");
        graph->AddPlot(plot);
        graph->OnExportGraph();
    }

    // Runs the save or export command by its name.
    void run(const QString &command)
    {
        const QMap<QString, std::function<void()>> commands {
            { "Save As", [this] { manager().OnSaveAs(); } },
            { "Export to Mobile", [this] { manager().OnExportToMobile(); } },
            { "CSV export", [this] { exportCsv(); } },
            { "research PDF", [this] { exportResearch(); } },
        };
        commands.value(command)();
    }
    static QList<QPair<QString, QString>> commandsAndExtensions()
    {
        return { { "Save As", "swk" }, { "Export to Mobile", "qvd" }, { "CSV export", "CSV" },
            { "research PDF", "pdf" } };
    }
    // The older file after the answer to the replace question: kept byte for byte (and nothing
    // opened) after No, replaced after Yes.
    bool answerHonoured(const QString &path, QMessageBox::StandardButton answer) const
    {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return false;
        const QByteArray now = file.readAll();
        return answer == QMessageBox::No ? now == kKept && nothingHandedOver() : now != kKept;
    }
    // The desktop has answered for every file handed to it: until then the file waits as a child
    // of the window that asked (or of the application).
    static bool desktopAnswered()
    {
        const QWidgetList windows = QApplication::topLevelWidgets();
        return qApp->findChildren<CDesktopOpener *>().isEmpty()
            && std::none_of(windows.cbegin(), windows.cend(),
                [](const QWidget *window) { return !window->findChildren<CDesktopOpener *>().isEmpty(); });
    }
    // No file went to the desktop, nor is one on its way.
    bool nothingHandedOver() const { return desktopAnswered() && m_desktop.opened().isEmpty(); }

private slots:
    void initTestCase()
    {
        QVERIFY(m_devices.isValid());
        qputenv("QUVARIN_DEV_ROOT", QFile::encodeName(m_devices.path()));
        qputenv("QUVARIN_SYSFS_ROOT", QFile::encodeName(m_devices.path()));
        QVERIFY(m_desktop.isValid());
    }

    void init()
    {
        m_home = std::make_unique<QTemporaryDir>();
        m_window = std::make_unique<MainWindow>();
        m_window->init();
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
        CSettings::m_pSettings->m_applicationMode = 1;
    }
    void cleanup()
    {
        // What the desktop was given is forgotten only once it is there, for the next case.
        QTRY_VERIFY_WITH_TIMEOUT(desktopAnswered(), 30000);
        QVERIFY(m_desktop.settle());
        m_research.reset();
        m_window.reset();
        m_home.reset();
        CWorkspaceSaver::clear();
        CWorkspaceLoader::clear();
    }

    void typedName_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("extension");
        // %1 stands for the extension.
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QMessageBox::StandardButton>("answer");
        const QList<QPair<QString, QString>> commands = commandsAndExtensions();
        const QList<QPair<QString, QMessageBox::StandardButton>> typings { { "a", QMessageBox::No },
            { "a", QMessageBox::Yes }, { "a ", QMessageBox::No }, { "a.%1 ", QMessageBox::Yes },
            { "a.%1.", QMessageBox::Yes } };
        for (const auto &command : commands) {
            for (const auto &typing : typings)
                QTest::addRow("%s, \"%s\", %s", qPrintable(command.first), qPrintable(typing.first),
                    typing.second == QMessageBox::Yes ? "Yes" : "No")
                    << command.first << command.second << typing.first << typing.second;
        }
    }
    void typedName()
    {
        QFETCH(QString, command);
        QFETCH(QString, extension);
        QFETCH(QString, typed);
        QFETCH(QMessageBox::StandardButton, answer);
        const QString existing = m_home->filePath(QStringLiteral("a.") + extension);
        {
            QFile file(existing);
            QVERIFY(file.open(QIODevice::WriteOnly));
            QCOMPARE(file.write(kKept), kKept.size());
        }
        addRun();

        // Every box is a real one, answered by the user: one question and nothing else comes up.
        SaveDialogUser user(m_home->path(), typed.arg(extension), answer);
        run(command);

        QCOMPARE(user.m_questions,
            QStringList { "a." + extension + " already exists.\nDo you want to replace it?" });
        QVERIFY(answerHonoured(existing, answer));
        QCOMPARE(
            QDir(m_home->path()).entryList(QDir::Files | QDir::Hidden), QStringList { "a." + extension });
    }

    // The file beside that has the extension in other capitals ("run.csv" where the box adds
    // ".CSV") is the file the user means: it is asked about and replaced only after a Yes, and
    // no second file of the same name in other capitals is written beside it.
    void extensionInOtherCapitals_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("existing");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QMessageBox::StandardButton>("answer");
        for (const auto &command : commandsAndExtensions()) {
            const QString other = command.second == command.second.toLower() ? command.second.toUpper()
                                                                             : command.second.toLower();
            for (const QString &typed : { QStringLiteral("a"), QStringLiteral("a.") + command.second }) {
                for (const QMessageBox::StandardButton answer : { QMessageBox::No, QMessageBox::Yes })
                    QTest::addRow("%s, a.%s there, \"%s\", %s", qPrintable(command.first), qPrintable(other),
                        qPrintable(typed), answer == QMessageBox::Yes ? "Yes" : "No")
                        << command.first << QStringLiteral("a.") + other << typed << answer;
            }
        }
    }
    void extensionInOtherCapitals()
    {
        QFETCH(QString, command);
        QFETCH(QString, existing);
        QFETCH(QString, typed);
        QFETCH(QMessageBox::StandardButton, answer);
        const QString path = m_home->filePath(existing);
        {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            QCOMPARE(file.write(kKept), kKept.size());
        }
        addRun();

        SaveDialogUser user(m_home->path(), typed, answer);
        run(command);

        QCOMPARE(user.m_questions, QStringList { existing + " already exists.\nDo you want to replace it?" });
        QVERIFY(answerHonoured(path, answer));
        QCOMPARE(QDir(m_home->path()).entryList(QDir::Files | QDir::Hidden), QStringList { existing });
    }
};

QUVARIN_TEST_MAIN(TestSaveNames)
#include "tst_savenames.moc"
