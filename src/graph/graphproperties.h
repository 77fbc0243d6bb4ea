#pragma once

#include "graph/graphplot.h"

#include <QColor>
#include <QDialog>
#include <QList>

class CGraphWindow;

namespace Ui
{
class CGraphProperties;
}

// Edits how a graph draws its plots, plot by plot, on copies of them: autoscale, range, colour,
// unit prefix and line style. Only OK writes the copies back into the graph.
class CGraphProperties : public QDialog
{
    Q_OBJECT
public:
    explicit CGraphProperties(QWidget *parent = nullptr);
    ~CGraphProperties() override;

    // Takes copies of the window's plots and fills the lists; once, before exec.
    void Init(CGraphWindow *window);
    // Shows the copy at index in the fields.
    void SetFields(int index);

    // Connected explicitly in the constructor (not by name).
    void on_plotsComboBox_currentIndexChanged(int index);
    void on_autoScaleCheckBox_clicked(bool checked);
    void on_colorButton_clicked();
    void on_buttonBox_accepted();
    void on_unitComboBox_currentIndexChanged(int index);
    void on_plotStleComboBox_activated(int index);

    Ui::CGraphProperties *ui = nullptr;
    CGraphWindow *m_pGraphWindow = nullptr;
    QList<CGraphPlot> m_plots;
    int m_currentPlotIndex = 0;
    bool m_initializing = false;
    QColor m_color;
    int m_unitPrefix = 0;

private:
    // Stores the fields into the copy at m_currentPlotIndex.
    void storeFields();
    void showColor();
};
