// A live run fed from a producer thread at the full logger rate: no sample lost, frames keep
// coming, and the end leaves the whole run on the graph.
#include "graphfixture.h"
#include "liveproducer.h"
#include "testmain.h"

#include "graph/graphwindow.h"

#include <QEvent>
#include <QTimer>

#include <memory>

using namespace quvarin::test;

namespace
{

class PaintCounter : public QObject
{
public:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            ++frames;
        return false;
    }
    int frames = 0;
};

} // namespace

class TestGraphLiveThreads : public QObject
{
    Q_OBJECT

private slots:
    void soakAtTheFullRate()
    {
        GraphFixture f;
        const QList<int> keys = f.run(4, 1e-5, CGraphWindow::DerivedCode, {});
        CGraphWindow *g = f.graph();
        f.host.m_current = g;
        g->show();
        PaintCounter counter;
        g->installEventFilter(&counter);
        QList<CDataBranch *> series;
        for (int key : keys)
            series << f.branch(key);

        LiveProducer producer(series, 100000, 3000);
        producer.start();
        QTRY_VERIFY_WITH_TIMEOUT(g->m_bRunning, 60000);
        QCOMPARE(g->GetNumPlots(), 4);
        // Frames keep coming while the producer appends.
        const int framesAtStart = counter.frames;
        QTRY_VERIFY_WITH_TIMEOUT(counter.frames >= framesAtStart + 3 || producer.isFinished(), 60000);
        QTRY_VERIFY_WITH_TIMEOUT(producer.isFinished(), 120000);
        QVERIFY(producer.wait(60000));
        QTRY_VERIFY_WITH_TIMEOUT(!g->m_bRunning, 60000);
        QVERIFY(g->m_bRunEnded);
        QVERIFY(!g->m_pRunTimer->isActive());

        for (CDataBranch *s : qAsConst(series)) {
            QCOMPARE(s->m_X.GetSize(), producer.expectedCount());
            QCOMPARE(s->m_Y.GetSize(), producer.expectedCount());
        }
        QVERIFY(counter.frames >= 2);
        // The final autoscale takes the whole run.
        const double lastX = (producer.expectedCount() - 1) * 1e-5;
        QVERIFY2(g->m_xMax >= lastX, qPrintable(QString::number(g->m_xMax)));
        for (int i = 0; i < g->GetNumPlots(); ++i)
            QVERIFY(g->GetPlot(i).m_max >= g->GetPlot(i).m_min);
    }
};

QUVARIN_TEST_MAIN(TestGraphLiveThreads)
#include "tst_graphlive_threads.moc"
