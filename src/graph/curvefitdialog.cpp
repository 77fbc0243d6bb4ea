/*
 * Runs a regression over a series and puts the fitted curve into the data model, the history and
 * the graphs. The keys given to setSourceEditBranches() decide the mode: with both set, OK fits
 * the source again and replaces the old curve, otherwise it fits the plot and range reported by
 * the current graph. The two list entries are translated into library arguments by
 * fitParameters(). The new curve is made before the old one is touched, so a failed fit changes
 * nothing in the model.
 */
#include "graph/curvefitdialog.h"
#include "ui_curvefitdialog.h"

#include "analysis/functions.h"
#include "app/sorvantasignals.h"
#include "app/sorvantawindow.h"
#include "core/databranch.h"
#include "core/datamanager.h"
#include "graph/graphhost.h"
#include "graph/graphwindow.h"
#include "shell/prompt.h"
#include "views/historywindow.h"

namespace
{
// Position in the model list, used both to choose the function and to enable the order list; it
// has to follow the list if that is rearranged.
constexpr int kPolynomialEntry = 1;
}

CurveFitDialog::CurveFitDialog(QWidget *parent, CGraphHost *host)
    : QDialog(parent)
    , ui(new Ui::CurveFitDialog)
    , m_pWindowsManager(host ? host : dynamic_cast<CGraphHost *>(parent))
{
    ui->setupUi(this);
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    setFixedSize(FixedWidth, FixedHeight);
    CSorvantaWindow::setWindowLook(this, false);
}

CurveFitDialog::~CurveFitDialog()
{
    delete ui;
}

// Called once after construction, as a second call would connect the slots again. activated()
// reports choices of the user only, so setting the model from code does not update the order list.
void CurveFitDialog::init()
{
    connect(ui->okButton, &QPushButton::clicked, this, &CurveFitDialog::onOK);
    connect(ui->cancelButton, &QPushButton::clicked, this, &CurveFitDialog::onCancel);
    connect(ui->curveFitCombo, QOverload<int>::of(&QComboBox::activated), this, &CurveFitDialog::curveComboChanged);
    ui->orderCombo->setEnabled(false);
}

void CurveFitDialog::setSourceEditBranches(int editKey, int sourceKey)
{
    m_editKey = editKey;
    m_sourceKey = sourceKey;
}

// Both arguments are list positions counted from 0. Order entry 1 stands for order 2, a parabola,
// and gives 3 coefficients. The other models ignore the order entry, and a position not handled
// here, such as -1 for no selection, gives the linear fit.
CurveFitDialog::FitParameters CurveFitDialog::fitParameters(int modelEntry, int orderEntry)
{
    switch (modelEntry) {
    case kPolynomialEntry:
        // The library takes the number of coefficients, one more than the order shown.
        return { CFunctions::KindPolynomialRegression, 1.0, 1.0, 1.0, orderEntry + 2 };
    case 2: return { CFunctions::KindPowerRegression, 1.0, 1.0, 0.0, 2 };
    case 3: return { CFunctions::KindExponentialRegression, 1.0, 1.0, 0.0, 2 };
    default: return { CFunctions::KindLinearRegression, 1.0, 1.0, 0.0, 2 };
    }
}

void CurveFitDialog::curveComboChanged(int entry)
{
    ui->orderCombo->setEnabled(entry == kPolynomialEntry);
}

void CurveFitDialog::onOK()
{
    const FitParameters fit = fitParameters(ui->curveFitCombo->currentIndex(), ui->orderCombo->currentIndex());
    CGraphHost *host = m_pWindowsManager;
    CGraphWindow *graph = host ? host->currentGraph() : nullptr;
    CDataManager *data = CDataManager::m_pDataManager;
    CFunctions *library = host ? host->functionLibrary() : nullptr;
    if (!data || !library) {
        done(-1);
        return;
    }

    // One key alone is not enough: a plain series selected without a source is fitted as new.
    const bool refit = m_editKey != -1 && m_sourceKey != -1;
    CDataBranch *oldFit = refit ? data->GetDataBranch(m_editKey) : nullptr;
    int fitKey = -1;
    int start = -1;
    int end = -1;
    int xKey = -1;
    if (refit) {
        // The old fit's own range: its first and last X values are sample numbers of the source.
        if (!oldFit || oldFit->m_X.GetSize() == 0) {
            done(-1);
            return;
        }
        // The new curve is computed from the source, not from the old fit. If the old X values run
        // from 100 to 250, samples 100 to 250 of the source are fitted again.
        fitKey = m_sourceKey;
        start = int(oldFit->GetXSample(0));
        end = oldFit->GetLastXSample();
        // The fit shown on an X-Y graph is fitted again against that graph's X, as a new fit is.
        if (graph && graph->m_graphType == CGraphWindow::XYGraph)
            xKey = graph->GetXAxisKey();
    } else {
        // The graph fills in the range and the X series along with the key; without a graph the
        // key stays -1 and the prompt below appears.
        if (graph)
            fitKey = graph->GetCursorsInfo(start, end, xKey);
        if (fitKey == -1) {
            CPrompt::about(this, tr("Error"), CGraphWindow::withSelectPlotAdvice(tr("Please select plot."), graph));
            // The dialog stays open, so the user can select a plot and press OK again.
            return;
        }
    }

    CDataBranch *result = library->QuickFunctions(fit.kind, fitKey, false, start, end, xKey, false, xKey, fit.a,
        fit.b, fit.c, QString(), QString(), fit.order);
    if (!result) {
        done(-1);
        return;
    }
    const int newKey = result->m_Key;
    // The library came from the host, so the host is not null from here on.
    CSorvantaSignals *hub = host->graphSignals();
    if (refit) {
        // The colour has to be taken over before the old series is deleted at the end of this
        // block.
        result->m_Color = oldFit->m_Color;
        if (graph)
            graph->RemovePlot(m_editKey);
        data->RemoveBranchFromBranchList(m_sourceKey, m_editKey);
        data->RemoveBranchFromDataList(m_editKey);
        // Other graphs and tables still show the old fit: they drop it by its key. Nothing names
        // the series any more, so it goes.
        if (hub)
            emit hub->dataKeyIsDeleted(m_editKey);
        // Comes last because the steps above, and slots called directly by the signal, may still
        // look at the series.
        delete oldFit;
    }
    CHistoryWindow *history = host->historyWindow();
    if (history)
        history->insertChild(fitKey, newKey, false);
    if (hub)
        emit hub->newFunctionData(newKey, fitKey, xKey);
    // Follows the signal, when the new entry is in the history and its receivers have been told.
    if (history) {
        history->Restore(true);
        history->ExpandLastBranch();
    }
    close();
}

void CurveFitDialog::onCancel()
{
    done(-1);
}
