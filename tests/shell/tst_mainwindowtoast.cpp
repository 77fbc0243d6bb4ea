/*
 * Checks how the main window shows, replaces, moves and hides its toast, both by direct calls and
 * through the hub's signals. A fresh window of fixed size is made before each case, so the
 * expected coordinates can be plain numbers. The toast class keeps its count, its list and the
 * last timeout in statics, which outlive any window. A case must therefore leave the count and the
 * list empty, or the next one starts from wrong values.
 */
#include "testmain.h"

#include "app/etoastr.h"
#include "app/sorvantasignals.h"
#include "shell/mainwindow.h"
#include "shell/windowsmanager.h"

#include <QLabel>
#include <QPointer>

#include <memory>

class TestMainWindowToast : public QObject
{
    Q_OBJECT

    std::unique_ptr<MainWindow> m_main;

private slots:
    void init()
    {
        m_main = std::make_unique<MainWindow>();
        m_main->setWindowState(Qt::WindowNoState);
        m_main->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_main.get()));
        m_main->setGeometry(0, 0, 1000, 700);
        QTRY_COMPARE(m_main->geometry(), QRect(0, 0, 1000, 700));
    }

    void cleanup()
    {
        m_main.reset();
        // Toasts given to deleteLater may still be alive here. Their posted deletions are run by
        // hand, so that the counter and the list are read after the destructors.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCOMPARE(EToastr::COUNT_TOASTR, 0);
        QVERIFY(EToastr::vectorToastr.isEmpty());
    }

    void internalRectLeavesABandAtTheBottom()
    {
        // The band is the tool strip's minimum height plus 10 px.
        const int band = m_main->m_pTopBarLayout->minimumSize().height() + 10;
        // The corners are inclusive: with a band of 100 the bottom corner is y = 599, which makes
        // the rectangle 600 high.
        QCOMPARE(m_main->internalRect(), QRect(QPoint(0, 0), QPoint(999, 699 - band)));
    }

    // A new toast replaces the one shown, at once; hiding quits the kept one.
    void showReplacesAndHideQuits()
    {
        m_main->onShowToast(QStringLiteral("Logger connected"), 0);
        QPointer<EToastr> first = m_main->toast();
        QVERIFY(first);
        QCOMPARE(first->parentWidget(), m_main.get());
        QCOMPARE(first->findChild<QLabel *>(QStringLiteral("textLabel"))->text(),
            QStringLiteral("Logger connected"));
        QCOMPARE(first->findChild<QLabel *>(QStringLiteral("textLabel"))->styleSheet(),
            QStringLiteral("QLabel {font: 600 10pt 'Segoe UI Semibold'; color: #ffffff}"));
        QVERIFY(first->findChild<QLabel *>(QStringLiteral("iconLabel"))->isHidden());
        // Painted with the opacity as alpha.
        QCOMPARE(first->backgroundColor().rgb(), QColor(0, 124, 194).rgb());
        QCOMPARE(first->opacity(), 200);
        QCOMPARE(first->direction(), EToastr::BOTTOM);
        QCOMPARE(EToastr::TIMEOUT, 0);
        // 335 fits a 330 px wide toast centred in the window: (1000 - 330) / 2. Retried, as the
        // toast need not be in place when the call returns.
        QTRY_COMPARE(first->pos(), QPoint(335, 700 - first->height() - 36));

        m_main->onShowToast(QStringLiteral("Run saved"), 60000);
        QPointer<EToastr> second = m_main->toast();
        QVERIFY(second && second != first);
        QCOMPARE(EToastr::TIMEOUT, 60000);
        // The old toast may be gone or merely hidden at this point, but it must have left the list
        // and the count already; its destruction may wait for the event loop.
        QVERIFY(!first || first->isHidden());
        QCOMPARE(EToastr::vectorToastr, QVector<EToastr *> { second.data() });
        QCOMPARE(EToastr::COUNT_TOASTR, 1);
        QTRY_VERIFY(first.isNull());
        QTRY_COMPARE(second->pos(), QPoint(335, 700 - second->height() - 36));

        m_main->onHideToast();
        QCOMPARE(EToastr::COUNT_TOASTR, 0);
        QTRY_VERIFY(second.isNull());
        QCOMPARE(m_main->toast(), nullptr);
        // Nothing to hide, nothing to replace.
        m_main->onHideToast();
        m_main->onShowToast(QStringLiteral("Again"), 0);
        QCOMPARE(EToastr::COUNT_TOASTR, 1);
    }

    // The kept toast may already have gone by itself (clicked away) before the next one comes.
    void keptToastClickedAway()
    {
        m_main->onShowToast(QStringLiteral("One"), 0);
        QPointer<EToastr> first = m_main->toast();
        first->Quit();
        QTRY_VERIFY(first.isNull());
        // The window must not hold on to the dead toast, or the hide and show below would work on
        // a destroyed object.
        QCOMPARE(m_main->toast(), nullptr);
        m_main->onHideToast();
        m_main->onShowToast(QStringLiteral("Two"), 0);
        QCOMPARE(EToastr::COUNT_TOASTR, 1);
    }

    // The hub's toast signals reach the main window once it is set up.
    void hubSignals()
    {
        m_main->init();
        CSorvantaSignals *hub = m_main->windowsManager()->m_pSorvantaSignals;
        hub->SignalShowToast(QStringLiteral("From the hub"), 0);
        QVERIFY(m_main->toast());
        QCOMPARE(EToastr::COUNT_TOASTR, 1);
        hub->SignalHideToast();
        QCOMPARE(EToastr::COUNT_TOASTR, 0);
    }

    // Toasts follow the main window's size.
    void followsTheMainWindow()
    {
        m_main->onShowToast(QStringLiteral("Resize"), 0);
        EToastr *toast = m_main->toast();
        m_main->resize(800, 600);
        // Centred again for the new width: (800 - 330) / 2 = 235.
        QTRY_COMPARE(toast->pos(), QPoint(235, 600 - toast->height() - 36));
    }
};

QUVARIN_TEST_MAIN(TestMainWindowToast)
#include "tst_mainwindowtoast.moc"
