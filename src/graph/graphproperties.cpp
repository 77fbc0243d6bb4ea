/*
 * Runs the dialog that edits a graph's plots on private copies. Init copies the plots, SetFields
 * puts one copy into the widgets, and storeFields takes the widgets back into the copy at
 * m_currentPlotIndex, both on a change of plot and on OK. OK then hands the copies to the graph
 * window, and OnProperties passes the colours on to the data series. Cancel drops the copies.
 */
#include "graph/graphproperties.h"

#include "app/helpers.h"
#include "app/sorvantawindow.h"
#include "core/databranch.h"
#include "core/datamanager.h"
#include "graph/graphwindow.h"
#include "shell/prompt.h"

#include "ui_graphproperties.h"

#include <QIcon>

#include <algorithm>

namespace
{

// A range field: what was typed, in single precision like the form's numbers, back in the
// series' own unit. False for a text that is no number.
bool readRangeField(const QString &text, double factor, double *value)
{
    // The factor turns stored values into shown ones, so a typed number is divided by it: 1.5 with
    // a factor of 0.001 is stored as 1500. On failure the target keeps its value.
    bool ok = false;
    const float typed = text.trimmed().toFloat(&ok);
    if (!ok || factor == 0.0)
        return false;
    *value = double(typed) / factor;
    return true;
}

// The prefix is passed apart from the plot because the dialog's choice is not in the copy until
// storeFields puts it there.
double prefixFactor(const CGraphPlot &plot, int prefix)
{
    return GetMultiplier(short(plot.m_basePrefix), short(prefix));
}

} // namespace

CGraphProperties::CGraphProperties(QWidget *parent)
    : QDialog(parent)
    , ui(new Ui::CGraphProperties)
{
    ui->setupUi(this);
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    CSorvantaWindow::setWindowLook(this, false);

    // Slots run in the order they were connected, so the dialog is accepted before
    // on_buttonBox_accepted runs. exec returns only after both, so OnProperties finds the copies
    // already handed over.
    connect(ui->buttonBox, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(ui->buttonBox, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(ui->plotsComboBox, qOverload<int>(&QComboBox::currentIndexChanged), this,
        &CGraphProperties::on_plotsComboBox_currentIndexChanged);
    connect(ui->autoScaleCheckBox, &QCheckBox::clicked, this, &CGraphProperties::on_autoScaleCheckBox_clicked);
    connect(ui->colorButton, &QPushButton::clicked, this, &CGraphProperties::on_colorButton_clicked);
    connect(ui->buttonBox, &QDialogButtonBox::accepted, this, &CGraphProperties::on_buttonBox_accepted);
    connect(ui->unitComboBox, qOverload<int>(&QComboBox::currentIndexChanged), this,
        &CGraphProperties::on_unitComboBox_currentIndexChanged);
}

CGraphProperties::~CGraphProperties()
{
    delete ui;
}

void CGraphProperties::Init(CGraphWindow *window)
{
    m_currentPlotIndex = 0;
    m_pGraphWindow = window;
    // Adding the first item makes it current and fires the change signal, which this flag holds
    // off. The SetFields call at the end shows the first plot instead.
    m_initializing = true;
    const int count = window ? window->GetNumPlots() : 0;
    // A plot has the same position in the list, in m_plots and in the window, and the handlers use
    // one index for all three.
    for (int i = 0; i < count; ++i) {
        const CGraphPlot plot = window->GetPlot(i);
        QString text = plot.m_name;
        if (!plot.m_unit.isEmpty())
            text += QStringLiteral(" (") + plot.unitText() + QLatin1Char(')');
        ui->plotsComboBox->addItem(text);
        m_plots.append(plot);
    }
    m_initializing = false;

    // Positions in this list are the prefix codes 0 to 3, and those in the style list below are
    // the m_plotStyle codes, so neither order can change alone.
    ui->unitComboBox->addItem(tr("none"));
    ui->unitComboBox->addItem(tr("k"));
    ui->unitComboBox->addItem(tr("m"));
    ui->unitComboBox->addItem(tr("micro"));
    ui->plotsComboBox->setCurrentIndex(0);
    for (const char *icon : { ":/images/line_styles_line.png", ":/images/line_styles_dashed-line.png",
             ":/images/line_styles_line-dots.png", ":/images/line_styles_dots.png" })
        ui->plotStyleComboBox->addItem(QIcon(QString::fromLatin1(icon)), QString());
    ui->plotStyleComboBox->setIconSize(QSize(50, 20));
    SetFields(0);
}

void CGraphProperties::SetFields(int index)
{
    if (index < 0 || index >= m_plots.size())
        return;
    const CGraphPlot &plot = m_plots.at(index);
    ui->autoScaleCheckBox->setChecked(plot.m_bAutoScale);
    // The numbers the scale shows: the range in the chosen prefix.
    const double factor = CGraphWindow::unitFactor(plot);
    ui->minEdit->setText(Double2String(plot.m_min * factor, 3, false, false));
    ui->maxEdit->setText(Double2String(plot.m_max * factor, 3, false, false));
    // setChecked does not emit clicked, so the check box handler has not run and the fields are
    // switched here.
    ui->minEdit->setEnabled(!plot.m_bAutoScale);
    ui->maxEdit->setEnabled(!plot.m_bAutoScale);
    m_color = plot.m_color;
    showColor();
    m_unitPrefix = plot.m_unitPrefix;
    if (m_unitPrefix >= 0 && m_unitPrefix <= 3)
        ui->unitComboBox->setCurrentIndex(m_unitPrefix);
    ui->plotStyleComboBox->setCurrentIndex(plot.m_plotStyle);
}

void CGraphProperties::storeFields()
{
    if (m_currentPlotIndex < 0 || m_currentPlotIndex >= m_plots.size())
        return;
    CGraphPlot &plot = m_plots[m_currentPlotIndex];
    plot.m_bAutoScale = ui->autoScaleCheckBox->isChecked();
    // A range the scale cannot draw (no number, or a maximum not above the minimum) leaves the
    // plot's range as it was.
    const double factor = prefixFactor(plot, m_unitPrefix);
    // Both numbers are read into locals first, so a bad maximum cannot leave a new minimum behind.
    // They count in the prefix now chosen, even when not retyped: a 5 left in the field is stored
    // as 5000 once the factor is 0.001.
    double min = 0.0;
    double max = 0.0;
    if (readRangeField(ui->minEdit->text(), factor, &min) && readRangeField(ui->maxEdit->text(), factor, &max)
        && max > min) {
        plot.m_min = min;
        plot.m_max = max;
    }
    plot.m_color = m_color;
    plot.m_unitPrefix = m_unitPrefix;
    plot.m_plotStyle = ui->plotStyleComboBox->currentIndex();
}

void CGraphProperties::showColor()
{
    ui->colorButton->setStyleSheet(QStringLiteral("background-color: %1").arg(m_color.name()));
}

void CGraphProperties::on_plotsComboBox_currentIndexChanged(int index)
{
    if (m_initializing || m_plots.isEmpty())
        return;
    // The fields and m_currentPlotIndex still belong to the plot being left, so they are stored
    // before SetFields overwrites the fields and the index moves on.
    storeFields();
    SetFields(index);
    m_currentPlotIndex = index;
}

void CGraphProperties::on_autoScaleCheckBox_clicked(bool checked)
{
    ui->minEdit->setEnabled(!checked);
    ui->maxEdit->setEnabled(!checked);
}

void CGraphProperties::on_colorButton_clicked()
{
    // The colour dialog's colour counts however it was closed.
    const QColor picked = CPrompt::color(this, m_color);
    if (picked.isValid())
        m_color = picked;
    showColor();
}

void CGraphProperties::on_buttonBox_accepted()
{
    // Until this call the edits of the plot on show exist only in the fields.
    storeFields();
    if (!m_pGraphWindow)
        return;
    // Only plots still in the graph where Init found them: the graph may have changed meanwhile.
    const int count = std::min(m_pGraphWindow->GetNumPlots(), m_plots.size());
    for (int i = 0; i < count; ++i) {
        if (m_pGraphWindow->GetPlot(i).m_key == m_plots.at(i).m_key)
            m_pGraphWindow->UpdatePlotAndScale(m_plots.at(i), i);
    }
    m_pGraphWindow->RepaintGraph(0);
}

void CGraphProperties::on_unitComboBox_currentIndexChanged(int index)
{
    if (index >= 0 && index <= 3)
        m_unitPrefix = index;
}

void CGraphProperties::on_plotStleComboBox_activated(int) { }

void CGraphWindow::OnProperties()
{
    CGraphProperties dialog(nullptr);
    dialog.Init(this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    // The colour is kept in the data series as well as in the plot, so it is copied across. A plot
    // whose series is not found is passed over.
    for (const CGraphPlot &plot : qAsConst(m_plots)) {
        if (CDataBranch *series = m_pDataManager ? m_pDataManager->GetDataBranch(plot.m_key) : nullptr)
            series->m_Color = plot.m_color;
    }
    notifyHasNewDataToSave();
    RepositionScaleCombos();
}
