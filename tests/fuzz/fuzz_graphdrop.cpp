// Fuzz target of the graph's drag text, which any program can drop: any bytes, read as the text
// of a drag, then dragged and dropped onto a fresh graph whose data model holds a run with a
// recorded video, a timer series, a spectrum with its frequencies and a derived series.
#include "graphfixture.h"
#include "testmain.h"

#include "core/datafolder.h"
#include "graph/graphdrop.h"
#include "graph/graphwindow.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>

#include <cstddef>
#include <cstdint>

namespace
{

constexpr size_t MaxInput = 16 * 1024;
QApplication *s_app = nullptr;
quvarin::test::GraphFixture *s_fixture = nullptr;

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    quvarin::test::environment();
    static int appArgc = *argc;
    s_app = new QApplication(appArgc, *argv);
    s_fixture = new quvarin::test::GraphFixture;
    quvarin::test::GraphFixture &f = *s_fixture;
    // Keys 1 .. 6 after the run's key 0.
    const int first = f.series(5, { 1.0, 2.0, 3.0 });
    f.series(5, { 3.0, 2.0, 1.0 });
    f.series(CGraphWindow::TimerCode, { 0.1, 0.2 });
    const int frequency = f.series(CGraphWindow::DerivedCode, { 0.0, 5.0 });
    const int spectrum = f.series(CGraphWindow::SpectrumCode, { 4.0, 1.0 });
    f.branch(spectrum)->m_LinkedKeys.Add(frequency);
    const int derived = f.series(CGraphWindow::DerivedCode, { 7.0 });
    f.branch(derived)->m_ParentKey = first;
    CDataFolder *run = f.data->GetDataFolder(f.runKey);
    run->m_VideoPath = QStringLiteral("/videos/run.mp4");
    run->AddVideoFrameAndSampleIndex(0, 0);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size > MaxInput)
        return 0;
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), int(size));
    const graphdrop::DropText drop = graphdrop::readDropText(text);
    if (drop.keys.contains(-1) || drop.keys.size() > text.count(QLatin1Char(',')))
        __builtin_trap();

    CGraphWindow *graph = s_fixture->graph();
    QMimeData mime;
    mime.setText(text);
    QDragEnterEvent enter(QPoint(50, 50), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    enter.setAccepted(false);
    QApplication::sendEvent(graph, &enter);
    // Dropped whether or not the drag was accepted: the drop checks the text again.
    QDropEvent dropEvent(QPoint(50, 50), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    static_cast<QObject *>(graph)->event(&dropEvent);
    if (enter.isAccepted()) {
        QDragLeaveEvent leave;
        QApplication::sendEvent(graph, &leave);
    }
    if (graph->GetNumPlots() > drop.keys.size() + 1)
        __builtin_trap();
    delete graph;
    return 0;
}
