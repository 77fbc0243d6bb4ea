// The graph properties dialog on a graph of the fake host: its form, the plot list texts, the
// fields per plot with their unit factor, the colour request, OK writing plots and fixed scale
// ranges (an inverted range keeps the old one), Cancel, and the command around it.
#include "graphfixture.h"
#include "testmain.h"

#include "app/helpers.h"
#include "graph/graphproperties.h"
#include "graph/graphwindow.h"

#include "ui_graphproperties.h"

#include <QDir>
#include <QPushButton>
#include <QSignalSpy>
#include <QTimer>

using namespace quvarin::test;

namespace
{

QString reviewFolder()
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/../review");
}

// A graph of three plots: Voltage in mV (held in V), Temperature without a unit, Current in µA.
struct PropertiesGraph {
    explicit PropertiesGraph(GraphFixture &f)
    {
        keys = f.run(3, 1.0, 5, { 1.0, 2.0, 3.0 });
        graph = f.graph();
        const QStringList names { "Voltage", "Temperature", "Current" };
        const QStringList units { "V", "", "A" };
        const QList<int> prefixes { 2, 0, 3 };
        for (int i = 0; i < 3; ++i) {
            CGraphPlot plot = GraphFixture::plot(keys.at(i), 0, 0.0, 0.01, false);
            plot.m_name = names.at(i);
            plot.m_unit = units.at(i);
            plot.m_unitPrefix = prefixes.at(i);
            plot.m_color = QColor(Qt::blue);
            plot.m_plotStyle = i;
            graph->AddPlot(plot);
        }
        graph->m_plots[1].m_min = -5.0;
        graph->m_plots[1].m_max = 50.0;
        graph->m_plots[1].m_bAutoScale = true;
    }
    QList<int> keys;
    CGraphWindow *graph = nullptr;
};

// Runs the command while a timer works the dialog once it is up.
void runCommand(CGraphWindow *graph, const std::function<void(CGraphProperties *)> &work)
{
    bool done = false;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&]() {
        auto *dialog = qobject_cast<CGraphProperties *>(QApplication::activeModalWidget());
        if (!dialog || done)
            return;
        done = true;
        work(dialog);
    });
    timer.start(20);
    graph->OnProperties();
    QVERIFY(done);
}

QPushButton *button(CGraphProperties *dialog, QDialogButtonBox::StandardButton which)
{
    return dialog->ui->buttonBox->button(which);
}

} // namespace

class TestGraphProperties : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY(QDir().mkpath(reviewFolder())); }

    void formAndLists()
    {
        GraphFixture f;
        PropertiesGraph g(f);
        CGraphProperties dialog;
        dialog.Init(g.graph);
        QCOMPARE(dialog.objectName(), QStringLiteral("CGraphProperties"));
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Graph Properties"));
        QCOMPARE(dialog.minimumSize(), QSize(465, 404));
        QCOMPARE(dialog.maximumSize(), QSize(465, 404));
        QVERIFY(!(dialog.windowFlags() & Qt::WindowContextHelpButtonHint));
        QCOMPARE(dialog.ui->buttonBox->geometry(), QRect(154, 353, 156, 33));

        const QStringList texts { QStringLiteral("Voltage (mV)"), QStringLiteral("Temperature"),
            QStringLiteral("Current (") + GetUnitPrefix(3) + QStringLiteral("A)") };
        QCOMPARE(GetUnitPrefix(3), QString(QChar(0x03BC)));
        QCOMPARE(dialog.ui->plotsComboBox->count(), 3);
        for (int i = 0; i < 3; ++i)
            QCOMPARE(dialog.ui->plotsComboBox->itemText(i), texts.at(i));
        QCOMPARE(dialog.ui->unitComboBox->count(), 4);
        QCOMPARE(dialog.ui->unitComboBox->itemText(3), QStringLiteral("micro"));
        QCOMPARE(dialog.ui->plotStyleComboBox->count(), 4);
        QCOMPARE(dialog.ui->plotStyleComboBox->iconSize(), QSize(50, 20));
        for (int i = 0; i < 4; ++i)
            QVERIFY(!dialog.ui->plotStyleComboBox->itemIcon(i).isNull());

        // Plot 0: 0 .. 0.01 V shown as the scale shows it, in mV.
        QCOMPARE(dialog.ui->minEdit->text(), QStringLiteral("0"));
        QCOMPARE(dialog.ui->maxEdit->text(), QStringLiteral("10"));
        QVERIFY(dialog.ui->minEdit->isEnabled());
        QCOMPARE(dialog.ui->unitComboBox->currentIndex(), 2);
        QCOMPARE(dialog.ui->colorButton->styleSheet(), QStringLiteral("background-color: #0000ff"));

        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QVERIFY(dialog.grab().save(reviewFolder() + QStringLiteral("/graph_properties.png")));
    }

    // The colour dialog's colour counts however it closed; switching plots stores the fields.
    void switchingPlotsKeepsEdits()
    {
        GraphFixture f;
        PropertiesGraph g(f);
        CGraphProperties dialog;
        dialog.Init(g.graph);
        f.prompt.m_colors = { QColor(Qt::red) };
        dialog.ui->colorButton->click();
        QCOMPARE(f.prompt.m_colorRequests, QList<QColor> { QColor(Qt::blue) });
        QCOMPARE(dialog.ui->colorButton->styleSheet(), QStringLiteral("background-color: #ff0000"));
        dialog.ui->plotStyleComboBox->setCurrentIndex(3);

        dialog.ui->plotsComboBox->setCurrentIndex(1);
        QCOMPARE(dialog.ui->minEdit->text(), QStringLiteral("-5"));
        QCOMPARE(dialog.ui->maxEdit->text(), QStringLiteral("50"));
        QVERIFY(!dialog.ui->minEdit->isEnabled());
        QCOMPARE(dialog.ui->plotStyleComboBox->currentIndex(), 1);
        dialog.ui->autoScaleCheckBox->click();
        QVERIFY(dialog.ui->maxEdit->isEnabled());

        dialog.ui->plotsComboBox->setCurrentIndex(0);
        QCOMPARE(dialog.m_plots.at(0).m_color, QColor(Qt::red));
        QCOMPARE(dialog.m_plots.at(0).m_plotStyle, 3);
        QVERIFY(!dialog.m_plots.at(1).m_bAutoScale);
        QCOMPARE(dialog.ui->colorButton->styleSheet(), QStringLiteral("background-color: #ff0000"));
        QCOMPARE(dialog.ui->plotStyleComboBox->currentIndex(), 3);
        // Nothing reaches the graph before OK.
        QCOMPARE(g.graph->m_plots.at(0).m_color, QColor(Qt::blue));
    }

    void okWritesPlotsAndScales_data()
    {
        QTest::addColumn<QString>("min");
        QTest::addColumn<QString>("max");
        QTest::addColumn<int>("unit");
        QTest::addColumn<double>("expectedMin");
        QTest::addColumn<double>("expectedMax");
        QTest::newRow("typed in mV") << "2" << "12.5" << 2 << 0.002 << 0.0125;
        QTest::newRow("unit changed to V") << "2" << "12.5" << 0 << 2.0 << 12.5;
        QTest::newRow("single precision") << "0" << "1.23456789" << 0 << 0.0 << double(1.23456789f);
        QTest::newRow("inverted keeps old") << "5" << "3" << 2 << 0.0 << 0.01;
        QTest::newRow("equal keeps old") << "4" << "4" << 2 << 0.0 << 0.01;
        QTest::newRow("no number keeps old") << "abc" << "3" << 2 << 0.0 << 0.01;
    }
    void okWritesPlotsAndScales()
    {
        QFETCH(QString, min);
        QFETCH(QString, max);
        QFETCH(int, unit);
        QFETCH(double, expectedMin);
        QFETCH(double, expectedMax);
        GraphFixture f;
        PropertiesGraph g(f);
        QSignalSpy unsaved(GraphFixture::hub(), &CSorvantaSignals::HasNewDataToSave);
        runCommand(g.graph, [&](CGraphProperties *dialog) {
            dialog->ui->minEdit->setText(min);
            dialog->ui->maxEdit->setText(max);
            dialog->ui->unitComboBox->setCurrentIndex(unit);
            f.prompt.m_colors = { QColor(Qt::green) };
            dialog->ui->colorButton->click();
            button(dialog, QDialogButtonBox::Ok)->click();
        });
        const CGraphPlot plot = g.graph->GetPlot(0);
        QCOMPARE(plot.m_min, expectedMin);
        QCOMPARE(plot.m_max, expectedMax);
        QCOMPARE(plot.m_unitPrefix, unit);
        const CGraphScale &scale = g.graph->m_scales.at(plot.m_scaleIndex);
        QCOMPARE(scale.m_min, expectedMin);
        QCOMPARE(scale.m_max, expectedMax);
        QCOMPARE(plot.m_color, QColor(Qt::green));
        QCOMPARE(f.branch(g.keys.at(0))->m_Color, QColor(Qt::green));
        QCOMPARE(f.branch(g.keys.at(1))->m_Color, QColor(Qt::blue));
        QCOMPARE(unsaved.count(), 1);
        QCOMPARE(g.graph->m_paintMode, 0);
    }

    // With autoscale on the typed range is kept in the plot, and the scale is left alone.
    void autoscaleLeavesScale()
    {
        GraphFixture f;
        PropertiesGraph g(f);
        const int scaleIndex = g.graph->m_plots.at(1).m_scaleIndex;
        g.graph->m_scales[scaleIndex].m_min = -7.0;
        g.graph->m_scales[scaleIndex].m_max = 70.0;
        CGraphProperties dialog;
        dialog.Init(g.graph);
        dialog.ui->plotsComboBox->setCurrentIndex(1);
        dialog.ui->minEdit->setText(QStringLiteral("1"));
        dialog.ui->maxEdit->setText(QStringLiteral("2"));
        button(&dialog, QDialogButtonBox::Ok)->click();
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QCOMPARE(g.graph->m_plots.at(1).m_min, 1.0);
        QCOMPARE(g.graph->m_plots.at(1).m_max, 2.0);
        QCOMPARE(g.graph->m_scales.at(scaleIndex).m_min, -7.0);
        QCOMPARE(g.graph->m_scales.at(scaleIndex).m_max, 70.0);
    }

    void cancelChangesNothing()
    {
        GraphFixture f;
        PropertiesGraph g(f);
        const QList<CGraphPlot> before = g.graph->m_plots;
        const QColor seriesColor = f.branch(g.keys.at(0))->m_Color;
        QSignalSpy unsaved(GraphFixture::hub(), &CSorvantaSignals::HasNewDataToSave);
        runCommand(g.graph, [&](CGraphProperties *dialog) {
            f.prompt.m_colors = { QColor(Qt::red) };
            dialog->ui->colorButton->click();
            dialog->ui->maxEdit->setText(QStringLiteral("99"));
            dialog->ui->plotsComboBox->setCurrentIndex(2);
            button(dialog, QDialogButtonBox::Cancel)->click();
        });
        for (int i = 0; i < before.size(); ++i) {
            QCOMPARE(g.graph->m_plots.at(i).m_color, before.at(i).m_color);
            QCOMPARE(g.graph->m_plots.at(i).m_max, before.at(i).m_max);
        }
        QCOMPARE(f.branch(g.keys.at(0))->m_Color, seriesColor);
        QCOMPARE(unsaved.count(), 0);
    }

    // Plots that left the graph while the dialog was open are not written back; a prefix code
    // outside the list travels unchanged.
    void writesBackPlotsStillThere()
    {
        GraphFixture f;
        PropertiesGraph g(f);
        g.graph->m_plots[2].m_unitPrefix = 7;
        CGraphProperties dialog;
        dialog.Init(g.graph);
        dialog.ui->plotsComboBox->setCurrentIndex(2);
        QCOMPARE(dialog.ui->unitComboBox->currentIndex(), 2);
        dialog.ui->plotsComboBox->setCurrentIndex(0);
        QCOMPARE(dialog.m_plots.at(2).m_unitPrefix, 7);
        f.prompt.m_colors = { QColor(Qt::red) };
        dialog.ui->colorButton->click();
        g.graph->DataDeleted(g.keys.at(1));
        button(&dialog, QDialogButtonBox::Ok)->click();
        QCOMPARE(g.graph->GetNumPlots(), 2);
        QCOMPARE(g.graph->m_plots.at(0).m_color, QColor(Qt::red));
        QCOMPARE(g.graph->m_plots.at(1).m_key, g.keys.at(2));
        QCOMPARE(g.graph->m_plots.at(1).m_plotStyle, 2);
    }
};

QUVARIN_TEST_MAIN(TestGraphProperties)
#include "tst_graphproperties.moc"
