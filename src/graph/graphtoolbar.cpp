// The graph's own toolbar: fifteen tool actions, their enabling rules and the tool modes.
#include "graph/graphwindow.h"

#include "app/multiaction.h"
#include "graph/graphaxes.h"
#include "graph/graphhost.h"

#include <QPushButton>
#include <QToolBar>

namespace
{

// One row per tool; InitToolBar turns each into an action at the same index. UpdateButtons
// addresses the actions by number, so inserting or moving a row means renumbering there.
struct ToolEntry {
    // Source text for the translator. The table just marks it for extraction; tr() looks it up
    // when the toolbar is built, and needs the same context name, CGraphWindow.
    const char *text;
    MultiActionKeyType key;
    bool checkable;
    // Takes no argument although triggered carries the checked state; Qt drops the surplus one.
    // The handlers therefore work from the window's own state.
    void (CGraphWindow::*slot)();
    const char *normal;
    const char *disabled;
};

// In toolbar order; the window finds its actions by position.
const ToolEntry kTools[] = {
    { QT_TRANSLATE_NOOP("CGraphWindow", "Zoom"), MA_GRAPH_ZOOM, true, &CGraphWindow::OnZoom,
        ":/images/GraphToolbar/Graph_Normal/Zoom-to-selection_normal.png",
        ":/images/GraphToolbar/Graph_Disable/Zoom-to-selection_disable.png" },
    { QT_TRANSLATE_NOOP("CGraphWindow", "Crop"), MA_GRAPH_ZOOM, false, &CGraphWindow::OnCrop,
        ":/images/GraphToolbar/Graph_Normal/crop_normal.png", ":/images/GraphToolbar/Graph_Disable/crop_disable.png" },
    { QT_TRANSLATE_NOOP("CGraphWindow", "Pan"), MA_GRAPH_PAN, true, &CGraphWindow::OnPan,
        ":/images/GraphToolbar/Graph_Normal/Pan_normal.png", ":/images/GraphToolbar/Graph_Disable/Pan_disable.png" },
    { QT_TRANSLATE_NOOP("CGraphWindow", "Autoscale"), MA_GRAPH_AUTOSCALE, false, &CGraphWindow::OnAutoscale,
        ":/images/GraphToolbar/Graph_Normal/Autoscale_normal.png",
        ":/images/GraphToolbar/Graph_Disable/Autoscale_disable.png" },
    { QT_TRANSLATE_NOOP("CGraphWindow", "Cursor"), MA_GRAPH_CURSOR, true, &CGraphWindow::OnCursor,
        ":/images/GraphToolbar/Graph_Normal/First-cursor_normal.png",
        ":/images/GraphToolbar/Graph_Disable/First-cursor_disable.png" },
    { QT_TRANSLATE_NOOP("CGraphWindow", "Second Cursor"), MA_GRAPH_SECOND_CURSOR, true, &CGraphWindow::OnCursor2,
        ":/images/GraphToolbar/Graph_Normal/Second-cursor_normal.png",
        ":/images/GraphToolbar/Graph_Disable/Second-cursor_disable.png" },
    { QT_TRANSLATE_NOOP("CGraphWindow", "Add Annotation"), MA_GRAPH_ADD_ANNOTATION, false,
        &CGraphWindow::OnAddAnnotation, ":/images/GraphToolbar/Graph_Normal/Add-annotation_normal.png",
        ":/images/GraphToolbar/Graph_Disable/Add-annotation_disable.png" },
    { QT_TRANSLATE_NOOP("CGraphWindow", "Move Annotation"), MA_GRAPH_MOVE_ANNOTATION, true,
        &CGraphWindow::OnMoveAnnotation, ":/images/GraphToolbar/Graph_Normal/Move-annotation_normal.png",
        ":/images/GraphToolbar/Graph_Disable/Move-annotation_disable.png" },
    { QT_TRANSLATE_NOOP("CGraphWindow", "Properties"), MA_GRAPH_PROPERTIES, false, &CGraphWindow::OnProperties,
        ":/images/GraphToolbar/Graph_Normal/Properties_normal.png",
        ":/images/GraphToolbar/Graph_Disable/Properties_disable.png" },
    { QT_TRANSLATE_NOOP("CGraphWindow", "Copy Graph"), MA_GRAPH_COPY, false, &CGraphWindow::OnCopyGraph,
        ":/images/GraphToolbar/Graph_Normal/Split-graph_normal.png",
        ":/images/GraphToolbar/Graph_Disable/Split-graph_disable.png" },
    { QT_TRANSLATE_NOOP("CGraphWindow", "Export"), MA_GRAPH_OTHER, false, &CGraphWindow::OnExportGraph,
        ":/images/GraphToolbar/Graph_Normal/Export-to-Excel_normal.png",
        ":/images/GraphToolbar/Graph_Disable/Export-to-Excel_disable.png" },
    { QT_TRANSLATE_NOOP("CGraphWindow", "Predict"), MA_GRAPH_OTHER, true, &CGraphWindow::OnPredict,
        ":/images/GraphToolbar/Graph_Normal/Predict_normal.png",
        ":/images/GraphToolbar/Graph_Disable/Predict_disable.png" },
    { QT_TRANSLATE_NOOP("CGraphWindow", "Add Prediction"), MA_GRAPH_OTHER, false, &CGraphWindow::OnAddPredict,
        ":/images/GraphToolbar/Graph_Normal/Add-Prediction_normal.png",
        ":/images/GraphToolbar/Graph_Disable/Add-Prediction_disable.png" },
    { QT_TRANSLATE_NOOP("CGraphWindow", "Erase Prediction"), MA_GRAPH_OTHER, true, &CGraphWindow::OnErasePredict,
        ":/images/GraphToolbar/Graph_Press/Erase-prediction_press.png",
        ":/images/GraphToolbar/Graph_Disable/Erase-prediction_disable.png" },
    { QT_TRANSLATE_NOOP("CGraphWindow", "Print"), MA_GRAPH_OTHER, false, &CGraphWindow::OnPrint,
        ":/images/table/Print_normal.png", ":/images/table/Print_disable.png" },
};

// Takes the palette by value and returns the changed copy. The frame shades get the background
// colour too, so no bevel stands out around the bar or its toggle, while the text colours stay as
// they were.
QPalette toolbarPalette(QPalette palette)
{
    for (const QPalette::ColorRole role : { QPalette::Button, QPalette::Light, QPalette::Midlight, QPalette::Dark,
             QPalette::Mid, QPalette::Window, QPalette::Shadow })
        palette.setColor(role, graphcolors::toolbarBackColor);
    return palette;
}

// Shown while the bar is open, as the button then closes it; the other icon belongs to the hidden
// bar.
const char *const kClosingIcon = ":/images/GraphToolbar/Closing-toolbar.png";
const char *const kOpeningIcon = ":/images/GraphToolbar/Opening-toolbar.png";

} // namespace

void CGraphWindow::InitToolBar()
{
    // A second run would append the tools to m_actions again and leave two bars in the window.
    if (m_pToolBar)
        return;
    m_pToolBar = new QToolBar(this);
    m_pToolBar->setPalette(toolbarPalette(m_pToolBar->palette()));
    m_pToolBar->setAutoFillBackground(true);
    m_pToolBar->setMovable(false);
    m_pToolBar->resize(200, 26);
    m_pToolBar->setWindowOpacity(0.0);
    m_pToolBar->setStyleSheet(QStringLiteral("QToolBar { border:none;}"));
    m_pToolBar->setIconSize(QSize(24, 24));
    for (const ToolEntry &tool : kTools) {
        auto *action = new MultiAction(QIcon(QString::fromLatin1(tool.disabled)), tr(tool.text), this);
        action->setKey(tool.key);
        action->setNormalIcon(QIcon(QString::fromLatin1(tool.normal)));
        action->setCheckable(tool.checkable);
        connect(action, &QAction::triggered, this, tool.slot);
        // Appending in table order is what makes the positions in UpdateButtons valid.
        m_actions.append(action);
    }
    for (MultiAction *action : qAsConst(m_actions)) {
        m_pToolBar->addAction(action);
        // The bar creates the button when the action is added, so it can be asked for just after
        // that. The result may be null, which is why the event filter is installed conditionally.
        QWidget *button = m_pToolBar->widgetForAction(action);
        action->setAssociatedWidget(button);
        if (button)
            button->installEventFilter(action);
    }
    // A child of the window and not of the bar, so it stays reachable while the bar is hidden.
    m_pToolBarToggleButton = new QPushButton(this);
    m_pToolBarToggleButton->setIcon(QIcon(QString::fromLatin1(kClosingIcon)));
    m_pToolBarToggleButton->setFlat(true);
    m_pToolBarToggleButton->setCheckable(true);
    m_pToolBarToggleButton->setToolTip(tr("Show or Hide the Toolbar"));
    m_pToolBarToggleButton->setAutoFillBackground(true);
    m_pToolBarToggleButton->setPalette(toolbarPalette(m_pToolBarToggleButton->palette()));
    connect(m_pToolBarToggleButton, &QPushButton::clicked, this, &CGraphWindow::OnGraphToggle);
}

// Width the window needs to show the whole bar. The 41 is the larger of the two offsets
// resizeEvent uses, so it suits both layout directions. With margins of 4 on each side and a bar
// wanting 500, the result is 549.
int CGraphWindow::toolStripWidth() const
{
    const QMargins margins = contentsMargins();
    // The toggle button's 40 px stand left of the bar (right of it in a right-to-left layout).
    return margins.left() + margins.right() + 41 + (m_pToolBar ? m_pToolBar->sizeHint().width() : 0);
}

void CGraphWindow::OnGraphToggle()
{
    if (!m_pToolBar || !m_pToolBarToggleButton)
        return;
    // The bar's real visibility decides, not the button's checked state, so the two cannot get out
    // of step if the bar is shown or hidden elsewhere.
    const bool hide = m_pToolBar->isVisible();
    m_pToolBar->setVisible(!hide);
    m_pToolBarToggleButton->setIcon(QIcon(QString::fromLatin1(hide ? kOpeningIcon : kClosingIcon)));
}

void CGraphWindow::UpdateButtons()
{
    // Positions up to 14 are read below. Before InitToolBar has run the list is empty, and the
    // call does nothing.
    if (m_actions.size() < 15)
        return;
    const bool idle = !m_bRunning && !m_plots.isEmpty();
    const bool compare = inCompare();
    const bool bars = m_graphType == BarGraph;
    const bool hasPlots = !m_plots.isEmpty();
    const bool cursor1 = m_cursorPlot >= 0;
    // A common starting state for all tools but Print. The lines below override single tools, so
    // they have to come after this loop; Copy Graph, at position 9, keeps what it gets here.
    for (int i = 0; i <= 13; ++i)
        m_actions.at(i)->SetEnabledWithIcon(idle);
    // The checked states of the tool modes are derived from m_toolMode. As that field holds one
    // mode at a time, choosing one tool unchecks the others.
    m_actions.at(0)->setChecked(m_toolMode == 1);
    // A bar graph has no zoom and no autoscale, whatever the first step left.
    m_actions.at(0)->setEnabled(!bars);
    m_actions.at(2)->setChecked(m_toolMode == 4);
    m_actions.at(3)->setEnabled(!bars);
    m_actions.at(4)->setChecked(cursor1);
    // Overrides the idle rule: the cursor can be used during a recording as soon as there are
    // plots.
    m_actions.at(4)->SetEnabledWithIcon(hasPlots && !bars);
    // While comparing, the second cursor is tracked in m_cursor3Plot, so the check mark follows
    // that one.
    m_actions.at(5)->setChecked(compare ? m_cursor3Plot >= 0 : m_cursor2Plot >= 0);
    // A second cursor makes sense just beside a first one, so it depends on the first being
    // placed.
    m_actions.at(5)->SetEnabledWithIcon(cursor1 && !bars);
    m_actions.at(6)->SetEnabledWithIcon(cursor1 && !compare);
    // Cropping needs a stretch between two cursors in rising order. Indexes 5 and 20 enable it; 20
    // and 5, or two equal ones, do not.
    m_actions.at(1)->setEnabled(cursor1 && m_cursor2Plot >= 0 && m_cursorIndex < m_cursor2Index && !compare);
    bool annotations = false;
    // One annotated plot is enough to make moving available.
    for (const CGraphPlot &plot : qAsConst(m_plots))
        annotations = annotations || plot.GetNumAnnotations() > 0;
    m_actions.at(7)->SetEnabledWithIcon(annotations && !compare);
    m_actions.at(7)->setChecked(m_toolMode == 10);
    m_actions.at(11)->SetEnabledWithIcon(!bars && !compare);
    m_actions.at(11)->setChecked(m_toolMode == 8);
    // There must be a prediction to add, so predict mode alone does not suffice; erasing at
    // position 13 needs no more than the mode.
    m_actions.at(12)->SetEnabledWithIcon(m_bPredictMode && !m_predictPlots.isEmpty() && !bars && !compare);
    m_actions.at(13)->SetEnabledWithIcon(m_bPredictMode && !bars && !compare);
    m_actions.at(13)->setChecked(m_toolMode == 9);
    m_actions.at(8)->SetEnabledWithIcon(!compare && hasPlots);
    m_actions.at(10)->SetEnabledWithIcon(!compare);
    // Printing stays possible during a recording, unlike Copy Graph.
    m_actions.at(14)->SetEnabledWithIcon(hasPlots);
}

// Zooming switches itself off on a second click. From another mode it takes over directly, and
// UpdateButtons unchecks the tool that was active.
void CGraphWindow::OnZoom()
{
    m_toolMode = m_toolMode == 1 ? 0 : 1;
    UpdateButtons();
}

void CGraphWindow::OnPan()
{
    // Any other mode, including none, leads to panning, and panning leads back to 0.
    m_toolMode = m_toolMode == 4 ? 0 : 4;
    UpdateButtons();
}

// Repaints as well, unlike the zoom and pan switches, so the graph is redrawn for the new mode at
// once.
void CGraphWindow::OnMoveAnnotation()
{
    m_toolMode = m_toolMode == 10 ? 0 : 10;
    UpdateButtons();
    RepaintGraph(0);
}

void CGraphWindow::OnAutoscale()
{
    // Passing false picks the fit to the recorded data for the X axis, even while a recording
    // runs. Plots and axes whose autoscale is off keep their range.
    AutoScaleAllAxis(false);
    RepaintGraph(0);
}

void CGraphWindow::OnErasePredict()
{
    // Changes the mode and the check marks; nothing is erased by the click itself.
    m_toolMode = m_toolMode == 9 ? 0 : 9;
    UpdateButtons();
}
