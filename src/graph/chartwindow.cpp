/*
 * Keeps three chart parameters and carries them through the workspace file as tagged values.
 * Saving writes the base window's data first, then each parameter behind its tag, then the end
 * tag. Loading hands each tag to a callback that picks the matching field, so the two sides have
 * to agree on tags and value size.
 */
#include "graph/chartwindow.h"

#include "files/windowblock.h"
#include "graph/graphrecords.h"

CChartWindow::CChartWindow(QWidget *parent, Qt::WindowFlags flags)
    : CSorvantaWindow(parent, flags)
{
    // The window deletes itself when closed, so a pointer kept to it is invalid afterwards.
    setAttribute(Qt::WA_DeleteOnClose);
    setAttribute(Qt::WA_LayoutUsesWidgetRect);
    setWindowTitle(tr("Chart"));
}

CChartWindow::~CChartWindow() = default;

void CChartWindow::initWindow()
{
    CSorvantaWindow::initWindow();
    resize(600, 500);
    setMinimumSize(200, 300);
}

void CChartWindow::SetDataManager(CDataManager *manager)
{
    if (manager)
        m_pDataManager = manager;
}

// Also puts the chart type back to 0, whatever was loaded or set before.
void CChartWindow::setFFTparams(int first, int second)
{
    m_chartType = 0;
    m_fftParam1 = first;
    m_fftParam2 = second;
}

int CChartWindow::saveToFile(QDataStream *stream)
{
    CSorvantaWindow::saveToFile(stream);
    *stream << TagFFTParam2 << qint32(m_fftParam2);
    *stream << TagFFTParam1 << qint32(m_fftParam1);
    *stream << TagChartType << qint32(m_chartType);
    *stream << TagBlockEnd;
    return 0;
}

// A parameter whose tag does not occur in the block keeps its present value. A new field needs its
// tag both here and in saveToFile().
int CChartWindow::loadFromFile(QDataStream *stream)
{
    return windowblock::read(this, *stream, TagBlockEnd, [this, stream](qint16 tag) {
        int *field = tag == TagFFTParam2 ? &m_fftParam2
            : tag == TagFFTParam1        ? &m_fftParam1
            : tag == TagChartType        ? &m_chartType
                                         : nullptr;
        if (!field)
            return windowblock::NotOwnTag;
        return graphrecords::readValue(*stream, field) ? 0 : int(CSorvantaWindow::LoadTruncated);
    });
}
