// The graph toolbar: its fifteen actions, the enabling rules per graph state, the tool toggles,
// the strip's toggle button and the locked graph; review pictures of a locked and an idle graph.
#include "graphfixture.h"
#include "testmain.h"

#include "app/multiaction.h"
#include "graph/graphwindow.h"

#include <QComboBox>
#include <QDir>
#include <QPushButton>
#include <QToolBar>
#include <QToolButton>

using namespace quvarin::test;

namespace
{

QString reviewFolder()
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/../review");
}

// The fixed size and pixel format make two results comparable with QCOMPARE, since images of
// different size or format count as different.
QImage iconImage(const QIcon &icon)
{
    return icon.pixmap(24, 24).toImage().convertToFormat(QImage::Format_ARGB32);
}

// Goes through QIcon like iconImage(), so a picture larger than 24 by 24 is scaled down in the
// same way as an action's icon. A path that cannot be loaded gives a null image.
QImage fileImage(const QString &path)
{
    return QIcon(path).pixmap(24, 24).toImage().convertToFormat(QImage::Format_ARGB32);
}

// Which actions are enabled, as a string of 0 and 1 in toolbar order.
QString enabledMask(CGraphWindow *graph)
{
    // Character i belongs to m_actions[i], so a failed comparison shows the toolbar position whose
    // rule differs.
    QString mask;
    for (MultiAction *a : qAsConst(graph->m_actions))
        mask += a->isEnabled() ? QLatin1Char('1') : QLatin1Char('0');
    return mask;
}

} // namespace

// The tests that need a graph build their own GraphFixture, so no graph state passes from one to
// the next. Actions are addressed by their index in m_actions; inserting an action shifts the
// indices, the masks and the expected lists together.
class TestGraphToolbar : public QObject
{
    Q_OBJECT

private slots:
    // toolTogglesAndStrip() saves its pictures here, and saving a pixmap does not create missing
    // directories.
    void initTestCase() { QVERIFY(QDir().mkpath(reviewFolder())); }

    void actionsInOrder()
    {
        GraphFixture f;
        CGraphWindow *graph = f.graph();
        graph->initWindow();
        const QStringList texts { "Zoom", "Crop", "Pan", "Autoscale", "Cursor", "Second Cursor", "Add Annotation",
            "Move Annotation", "Properties", "Copy Graph", "Export", "Predict", "Add Prediction", "Erase Prediction",
            "Print" };
        // Keys are not unique: Zoom and Crop share 44, and the five actions from Export to Print
        // share 53, so a key alone does not identify an action.
        const QList<int> keys { 44, 44, 45, 46, 47, 48, 49, 50, 51, 52, 53, 53, 53, 53, 53 };
        // The 1s stand at 0, 2, 4, 5, 7, 11 and 13: Zoom, Pan, Cursor, Second Cursor, Move
        // Annotation, Predict and Erase Prediction.
        const QString checkable = QStringLiteral("101011010001010");
        // QCOMPARE leaves the function on failure, so checking both sizes first keeps the at(i)
        // calls below within range.
        QCOMPARE(graph->m_actions.size(), 15);
        QCOMPARE(graph->m_pToolBar->actions().size(), 15);
        for (int i = 0; i < 15; ++i) {
            MultiAction *a = graph->m_actions.at(i);
            QCOMPARE(a->text(), texts.at(i));
            QCOMPARE(int(a->getKey()), keys.at(i));
            QCOMPARE(a->isCheckable(), checkable.at(i) == QLatin1Char('1'));
            QCOMPARE(graph->m_pToolBar->actions().at(i), a);
        }
        // Icons: normal when enabled with icon, the construction (disabled) one otherwise.
        graph->UpdateButtons();
        // In this empty graph Export (10) is enabled and Cursor (4) is not, as in the "empty" row
        // of enabling_data().
        QCOMPARE(iconImage(graph->m_actions.at(10)->icon()),
            fileImage(QStringLiteral(":/images/GraphToolbar/Graph_Normal/Export-to-Excel_normal.png")));
        QCOMPARE(iconImage(graph->m_actions.at(4)->icon()),
            fileImage(QStringLiteral(":/images/GraphToolbar/Graph_Disable/First-cursor_disable.png")));
        QVERIFY(!fileImage(QStringLiteral(":/images/GraphToolbar/Graph_Press/Erase-prediction_press.png")).isNull());
    }

    void enabling_data()
    {
        QTest::addColumn<int>("state");
        QTest::addColumn<QString>("mask");
        //                                   0123456789ABCDE
        QTest::newRow("empty") << 0 << "100100000011000";
        // Off are Crop (1), Move Annotation (7), Add Prediction (12) and Erase Prediction (13);
        // the graph has one plot and cursor 1, but no second cursor.
        QTest::newRow("idle") << 1 << "101111101111001";
        // Compared with the idle graph, a running one loses Pan (2) and Copy Graph (9).
        QTest::newRow("running") << 2 << "100111101011001";
        // What remains for bars is Pan, Properties, Copy Graph, Export and Print.
        QTest::newRow("bar") << 3 << "001000001110001";
        // Compared with the idle graph, Add Annotation, Properties, Export and Predict are gone.
        QTest::newRow("compare") << 4 << "101111000100001";
    }
    void enabling()
    {
        QFETCH(int, state);
        QFETCH(QString, mask);
        GraphFixture f;
        CGraphWindow *graph = f.graph();
        graph->initWindow();
        if (state > 0) {
            QList<int> keys { f.series(1, { 1, 2, 3, 4, 5, 6 }) };
            graph->AddPlotsFromKeyArray(keys);
            graph->m_xMin = 0;
            graph->m_xMax = 5;
            graph->SelectCursorPlot(0, false, nullptr);
        }
        if (state == 2)
            graph->m_bRunning = true;
        if (state == 3) {
            // Plot index -1 takes away the cursor placed above, so the bar graph is tested without
            // one.
            graph->SelectCursorPlot(-1, false, nullptr);
            graph->m_graphType = CGraphWindow::BarGraph;
        }
        if (state == 4)
            f.host.m_compareMode = true;
        graph->UpdateButtons();
        QCOMPARE(enabledMask(graph), mask);
        if (state == 0) {
            // Zoom and Autoscale are enabled but keep their disabled icons.
            QCOMPARE(iconImage(graph->m_actions.at(0)->icon()),
                fileImage(QStringLiteral(":/images/GraphToolbar/Graph_Disable/Zoom-to-selection_disable.png")));
        }
    }

    void cropNeedsCursor2Right()
    {
        GraphFixture f;
        CGraphWindow *graph = f.graph();
        graph->initWindow();
        QList<int> keys { f.series(1, { 1, 2, 3, 4, 5, 6, 7, 8, 9, 10 }) };
        graph->AddPlotsFromKeyArray(keys);
        graph->m_xMin = 0;
        graph->m_xMax = 9;
        graph->SelectCursorPlot(0, false, nullptr);
        graph->SelectCursor2Plot(nullptr, false);
        // Cursor 2 on the same sample as cursor 1 leaves Crop disabled; two samples to its right
        // enables it. The indices are set directly, so UpdateButtons() has to be called by hand.
        graph->m_cursor2Index = graph->m_cursorIndex;
        graph->UpdateButtons();
        QVERIFY(!graph->m_actions.at(1)->isEnabled());
        graph->m_cursor2Index = graph->m_cursorIndex + 2;
        graph->UpdateButtons();
        QVERIFY(graph->m_actions.at(1)->isEnabled());
    }

    void toolTogglesAndStrip()
    {
        GraphFixture f;
        CGraphWindow *graph = f.graph();
        graph->initWindow();
        QList<int> keys { f.series(1, { 1, 2, 3, 4 }) };
        graph->AddPlotsFromKeyArray(keys);
        graph->resize(700, 500);
        graph->show();
        QVERIFY(QTest::qWaitForWindowExposed(graph));
        graph->UpdateButtons();
        // The toolbar makes the button for an action itself, so it is looked up here to test a
        // real click; the later steps trigger the actions directly.
        auto *zoom = qobject_cast<QToolButton *>(graph->m_pToolBar->widgetForAction(graph->m_actions.at(0)));
        QVERIFY(zoom);
        QTest::mouseClick(zoom, Qt::LeftButton);
        QCOMPARE(graph->m_toolMode, 1);
        QVERIFY(graph->m_actions.at(0)->isChecked());
        // Pan while zooming switches directly; pressing it again returns to no tool.
        graph->m_actions.at(2)->trigger();
        QCOMPARE(graph->m_toolMode, 4);
        QVERIFY(!graph->m_actions.at(0)->isChecked());
        graph->m_actions.at(2)->trigger();
        QCOMPARE(graph->m_toolMode, 0);
        // The cursor action places and removes cursor 1.
        graph->m_actions.at(4)->trigger();
        QVERIFY(graph->m_cursorPlot >= 0);
        QVERIFY(graph->m_actions.at(4)->isChecked());
        // A placed cursor ends the zoom tool.
        graph->m_actions.at(0)->trigger();
        // Cursor 1 is still placed from the step above, so the first trigger takes it away and the
        // second places it again, after which no tool is active.
        graph->m_actions.at(4)->trigger();
        graph->m_actions.at(4)->trigger();
        QCOMPARE(graph->m_toolMode, 0);

        const QImage closing = fileImage(QStringLiteral(":/images/GraphToolbar/Closing-toolbar.png"));
        QTest::mouseClick(graph->m_pToolBarToggleButton, Qt::LeftButton);
        QVERIFY(!graph->m_pToolBar->isVisible());
        QCOMPARE(iconImage(graph->m_pToolBarToggleButton->icon()),
            fileImage(QStringLiteral(":/images/GraphToolbar/Opening-toolbar.png")));
        QTest::mouseClick(graph->m_pToolBarToggleButton, Qt::LeftButton);
        QVERIFY(graph->m_pToolBar->isVisible());
        QCOMPARE(iconImage(graph->m_pToolBarToggleButton->icon()), closing);
        QVERIFY(graph->grab().save(reviewFolder() + QStringLiteral("/graph_toolbar_idle.png")));

        graph->lockGraph(true);
        // A graph may have no scale combo at all; where there is one, locking must disable it.
        QVERIFY(!graph->m_pLeftScaleCombo || !graph->m_pLeftScaleCombo->isEnabled());
        QVERIFY(!graph->m_pXScaleCombo || !graph->m_pXScaleCombo->isEnabled());
        QVERIFY(graph->grab().save(reviewFolder() + QStringLiteral("/graph_toolbar_locked.png")));
    }
};

QUVARIN_TEST_MAIN(TestGraphToolbar)
#include "tst_graphtoolbar.moc"
