// The lab's workspace in a real window on a virtual X server under a window manager (openbox),
// which maximises and restores it as a desktop does. Work Space > Table puts the table beside the
// graph; every relayout of the workspace must keep it there. The pictures go to "review" beside
// the test programs.

#include "runcontrolfixture.h"
#include "virtualdisplay.h"

#include "graph/graphwindow.h"
#include "shell/landingpage.h"
#include "views/tablewindow.h"
#include "workbooks/ui/workbooksdialog.h"

#include <QDir>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QScreen>

namespace
{

constexpr int kScreenWidth = 1366;
constexpr int kScreenHeight = 768;
// The restored window: smaller than the screen, large enough for the table beside the graph.
const QRect kRestored(40, 30, 1200, 660);

quvarin::test::VirtualDisplay *display()
{
    static quvarin::test::VirtualDisplay server;
    return &server;
}

QString reviewFolder()
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/../review");
}

QString rectText(const QRect &r)
{
    return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

} // namespace

class TestWorkspaceXvfb : public QObject
{
    Q_OBJECT

    quvarin::test::RunControlFixture f;

    CWindowsManager &manager() { return f.manager(); }

    void showColumn(bool shown)
    {
        manager().onOpenSetupWindow(shown);
        manager().onOpenHisoryWindow(shown);
    }

    // The window manager's answers come when they come: each step waits for the state and a
    // settled size.
    void maximise()
    {
        MainWindow *main = f.m_window.get();
        main->showMaximized();
        QTRY_VERIFY_WITH_TIMEOUT(main->isMaximized(), 10000);
        const int screen = QGuiApplication::primaryScreen()->availableGeometry().width();
        QTRY_COMPARE_WITH_TIMEOUT(main->frameGeometry().width(), screen, 10000);
        QTest::qWait(200);
    }
    void restore()
    {
        MainWindow *main = f.m_window.get();
        main->showNormal();
        QTRY_VERIFY_WITH_TIMEOUT(!main->isMaximized(), 10000);
        main->setGeometry(kRestored);
        QTRY_COMPARE_WITH_TIMEOUT(main->size(), kRestored.size(), 10000);
        QTest::qWait(200);
        QCOMPARE(main->size(), kRestored.size());
    }

    // Where the table stands against the graph and the workspace, one line per fault.
    QStringList tableFaults(const CTableWindow *table, const CGraphWindow *graph, const QString &when)
    {
        if (!table || table->isHidden())
            return { when + QStringLiteral(": the table is gone") };
        QStringList faults;
        const QRect t = table->geometry();
        const QRect g = graph->geometry();
        const QRect view = manager().viewport()->rect();
        const QString where
            = QStringLiteral(" (table %1, graph %2, workspace %3)").arg(rectText(t), rectText(g), rectText(view));
        if (!view.contains(t))
            faults << when + QStringLiteral(": the table reaches out of the workspace") + where;
        if (g.intersects(t))
            faults << when + QStringLiteral(": the graph lies over the table") + where;
        else if (t.left() != g.right() + 1)
            faults << when + QStringLiteral(": the table does not begin where the graph ends") + where;
        if (t.top() != g.top() || qAbs(t.bottom() - g.bottom()) > 1)
            faults << when + QStringLiteral(": the table is not as tall as the graph") + where;
        if (view.right() - t.right() > 1)
            faults << when + QStringLiteral(": the table does not reach the workspace's right edge") + where;
        if (g.top() != 0 || g.height() < view.height() - 1)
            faults << when + QStringLiteral(": the graph does not fill the workspace's height") + where;
        return faults;
    }

private slots:
    void initTestCase()
    {
        QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
        QVERIFY(display()->startWindowManager());
        f.setUpDevices();
        f.setUp();
        QVERIFY(QTest::qWaitForWindowExposed(f.m_window.get(), 20000));
        f.m_window->m_pLandingPage->hidePage();
        manager().onStartStandardMode();
        // Shown maximised at start: the window manager and the window agree on it from here on.
        maximise();
        QVERIFY(QDir().mkpath(reviewFolder()));
    }
    void cleanupTestCase() { f.tearDown(); }

    void tableStaysBesideTheGraph_data()
    {
        QTest::addColumn<QString>("relayout");
        for (const char *relayout : { "maximised", "restored", "setup and history hidden", "setup shown again",
                 "window narrowed", "window widened" })
            QTest::newRow(relayout) << QString::fromLatin1(relayout);
    }
    void tableStaysBesideTheGraph()
    {
        QFETCH(QString, relayout);
        MainWindow *main = f.m_window.get();
        restore();
        manager().InitWindowsArrangement();
        if (relayout == QLatin1String("restored")) {
            maximise();
        }
        if (relayout == QLatin1String("setup shown again"))
            showColumn(false);

        manager().onOpenTableWindow();
        const QPointer<CTableWindow> table = manager().m_pTableWindow.data();
        CGraphWindow *graph = manager().m_pCurrentGraph;
        QVERIFY(table && graph);
        QCoreApplication::processEvents();
        QStringList faults = tableFaults(table, graph, QStringLiteral("opened"));

        if (relayout == QLatin1String("maximised")) {
            maximise();
        } else if (relayout == QLatin1String("restored")) {
            restore();
        } else if (relayout == QLatin1String("setup and history hidden")) {
            showColumn(false);
        } else if (relayout == QLatin1String("setup shown again")) {
            manager().onOpenSetupWindow(true);
        } else {
            const QSize size = kRestored.size()
                + (relayout == QLatin1String("window narrowed") ? QSize(-180, -60) : QSize(140, 60));
            main->resize(size);
            QTRY_COMPARE_WITH_TIMEOUT(main->size(), size, 10000);
        }
        QTest::qWait(200);
        faults << tableFaults(table, graph, relayout);
        // A click on the graph raises it: the table still shows whole.
        QTest::mouseClick(graph->widget() ? graph->widget() : graph, Qt::LeftButton, Qt::NoModifier,
            QPoint(graph->width() / 2, graph->height() / 2));
        QTest::qWait(100);
        if (table && table->visibleRegion().boundingRect() != table->rect())
            faults << relayout + QStringLiteral(": the graph covers the table once clicked");
        QString name = relayout;
        name.replace(QLatin1Char(' '), QLatin1Char('_'));
        QVERIFY(QGuiApplication::primaryScreen()->grabWindow(0).save(
            reviewFolder() + QStringLiteral("/table_beside_graph_") + name + QStringLiteral(".png")));

        if (table)
            table->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!table);
        showColumn(true);
        for (const QString &fault : qAsConst(faults))
            fprintf(stderr, "%s\n", qPrintable(fault));
        QVERIFY2(faults.isEmpty(), qPrintable(faults.value(0)));
    }

    // Without a way to the workbooks server the browser opens behind a box that says so. Once
    // the teacher closes the box, the browser is in front and takes the keys again, without
    // waiting for the window manager.
    void workbooksBrowserInFrontAfterTheBox()
    {
        maximise();
        // A real box: the window manager sees it come and go.
        CPrompt *scripted = CPrompt::setBackend(nullptr);
        QStringList texts;
        QTimer closer;
        connect(&closer, &QTimer::timeout, this, [&texts] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (box && box->isVisible() && box->isActiveWindow()) {
                texts << box->text();
                QTest::mouseClick(box->button(QMessageBox::Ok), Qt::LeftButton);
            }
        });
        closer.start(50);
        manager().onShowWorkbooks();
        const QPointer<CWorkbooksDialog> browser = manager().m_pWorkbooksDialog.data();
        QVERIFY(browser && browser->isVisible());
        QTRY_VERIFY_WITH_TIMEOUT(!texts.isEmpty(), 20000);
        closer.stop();
        CPrompt::setBackend(scripted);
        QVERIFY2(texts.first().contains(QLatin1String("No connection to the workbooks server.")),
            qPrintable(texts.first()));

        QTRY_COMPARE_WITH_TIMEOUT(QApplication::activeWindow(), static_cast<QWidget *>(browser.data()), 5000);
        // What the window manager shows: the browser active and stacked over the Lab window.
        const quint64 id = browser->winId();
        const quint64 lab = f.m_window->winId();
        QTRY_COMPARE_WITH_TIMEOUT(display()->rootWindows("_NET_ACTIVE_WINDOW").value(0), id, 5000);
        const QList<quint64> stacking = display()->rootWindows("_NET_CLIENT_LIST_STACKING");
        QVERIFY2(stacking.contains(id) && stacking.indexOf(id) > stacking.indexOf(lab),
            qPrintable(QStringLiteral("browser %1, lab %2, stacking from the bottom: %3")
                           .arg(id, 0, 16)
                           .arg(lab, 0, 16)
                           .arg([&stacking] {
                               QStringList ids;
                               for (quint64 w : stacking)
                                   ids << QString::number(w, 16);
                               return ids.join(QLatin1Char(' '));
                           }())));
        QTest::qWait(200);
        QVERIFY(QGuiApplication::primaryScreen()->grabWindow(0).save(
            reviewFolder() + QStringLiteral("/workbooks_after_no_connection_box.png")));
        manager().onStartStandardMode();
        QVERIFY(!browser->isVisible());
    }
};

int main(int argc, char **argv)
{
    quvarin::test::environment();
    if (!display()->startForQt(kScreenWidth, kScreenHeight))
        return 1;
    QApplication app(argc, argv);
    app.setAttribute(Qt::AA_Use96Dpi, true);
    quvarin::test::pinFont(app);
    TestWorkspaceXvfb tc;
    return QTest::qExec(&tc, argc, argv);
}

#include "tst_workspacexvfb.moc"
