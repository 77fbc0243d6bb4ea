// Runs dragged from the history tree onto a table through Qt's own drag and drop: the row
// editor starts the drag with the text it builds, the platform's drag manager carries it to the
// window under the pointer, and the widget stack picks the table as the drop site. The offscreen
// platform has no drag manager, so this test runs on the minimal one.

#include "testmain.h"

#include "app/settings.h"
#include "core/databranch.h"
#include "core/datafolder.h"
#include "core/datamanager.h"
#include "shell/windowsmanager.h"
#include "views/historyroweditors.h"
#include "views/historytreemodel.h"
#include "views/historywindow.h"
#include "views/tablecolumn.h"
#include "views/tablemodel.h"
#include "views/tablewindow.h"

#include <QLabel>
#include <QTableView>
#include <QTreeView>

#include <memory>

class TestTableDrop : public QObject
{
    Q_OBJECT

    std::unique_ptr<CSettings> m_settings;
    std::unique_ptr<CDataManager> m_data;
    std::unique_ptr<CWindowsManager> m_manager;

    int addSeries(CDataFolder *run, int sensor, int samples)
    {
        const int key = m_data->CreateDataBranch(sensor, 0.1, 0, 0, run->m_Key);
        run->m_BranchKeys.Add(key);
        CDataBranch *series = m_data->GetDataBranch(key);
        series->m_RateCode = 7;
        series->m_Name = QStringLiteral("Series %1").arg(key);
        for (int i = 0; i < samples; ++i)
            series->AddSample(i, i * 0.5);
        return key;
    }

    // Presses the icon and, once the drag runs, moves the pointer onto the target and lets go.
    static void dragOnto(QWidget *source, const QPoint &at, QWidget *target)
    {
        const QPoint global = target->mapToGlobal(target->rect().center());
        QTimer script;
        script.setSingleShot(true);
        connect(&script, &QTimer::timeout, target, [target, global] {
            for (const QPoint step : { QPoint(-2, -2), QPoint(-1, 0), QPoint(0, 0) }) {
                QMouseEvent move(QEvent::MouseMove, QPointF(), QPointF(), global + step, Qt::NoButton,
                    Qt::LeftButton, Qt::NoModifier);
                QApplication::sendEvent(target, &move);
            }
            QMouseEvent release(QEvent::MouseButtonRelease, QPointF(), QPointF(), global, Qt::LeftButton,
                Qt::NoButton, Qt::NoModifier);
            QApplication::sendEvent(target, &release);
        });
        script.start(0);
        QTest::mousePress(source, Qt::LeftButton, {}, at);
        QCoreApplication::processEvents();
    }

private slots:
    void init()
    {
        m_settings = std::make_unique<CSettings>();
        m_data = std::make_unique<CDataManager>();
        m_manager = std::make_unique<CWindowsManager>(nullptr);
        m_manager->init();
        m_manager->resize(1200, 800);
        m_manager->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_manager.get()));
    }
    void cleanup()
    {
        m_manager.reset();
        m_data.reset();
        m_settings.reset();
    }

    void historyDropOntoAFreshTable_data()
    {
        QTest::addColumn<bool>("wholeRun");
        QTest::newRow("run icon") << true;
        QTest::newRow("series icon") << false;
    }
    void historyDropOntoAFreshTable()
    {
        QFETCH(bool, wholeRun);
        // Opened on an empty workspace: nothing in it until the drop.
        m_manager->onOpenTableWindow();
        CTableWindow *table = m_manager->m_pTableWindow;
        QCOMPARE(table->columns().size(), 0);

        CDataFolder *run = m_data->CreateDataFolder();
        run->m_Name = QStringLiteral("Run 1");
        const int a = addSeries(run, 5, 30);
        const int b = addSeries(run, 6, 12);
        CHistoryWindow *history = m_manager->m_pHistoryWindow;
        history->Restore(true);
        const QModelIndex runRow = history->model()->index(0, 0);
        history->treeView()->expand(runRow);
        QCoreApplication::processEvents();

        QWidget *body = table->bodyView()->viewport();
        if (wholeRun) {
            auto *editor = qobject_cast<DataFolderEditor *>(history->treeView()->indexWidget(runRow));
            QVERIFY(editor);
            dragOnto(editor, editor->folderIcon()->geometry().center(), body);
        } else {
            // Series rows stand in the reverse of the run's order: row 0 is the later series.
            const QModelIndex seriesRow = history->model()->index(0, 0, runRow);
            auto *editor = qobject_cast<DataBranchEditor *>(history->treeView()->indexWidget(seriesRow));
            QVERIFY(editor);
            QCOMPARE(editor->seriesKey(), b);
            dragOnto(editor, editor->sensorIconLabel()->geometry().center(), body);
        }

        QList<int> keys;
        for (const CTableColumn *column : table->columns())
            keys << column->m_Key;
        QCOMPARE(keys, wholeRun ? (QList<int> { a, b }) : (QList<int> { b }));
        QCOMPARE(table->bodyModel()->rowCount(), wholeRun ? 30 : 12);
        QCOMPARE(table->columns().first()->m_RunName, QStringLiteral("Run 1"));
        QVERIFY(m_manager->hasDataToSave());
    }
};

int main(int argc, char **argv)
{
    quvarin::test::environment();
    qputenv("QT_QPA_PLATFORM", "minimal:enable_fonts");
    QApplication app(argc, argv);
    app.setAttribute(Qt::AA_Use96Dpi, true);
    quvarin::test::pinFont(app);
    TestTableDrop tc;
    return QTest::qExec(&tc, argc, argv);
}

#include "tst_tabledrop.moc"
