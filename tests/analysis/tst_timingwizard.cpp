// The timing wizard driven through its own buttons on a real workspace and graph window:
// steps, button sets, pictures, the length check, the result box's Retry and Close, and the
// gate series it takes from the graph. Writes a picture of each page for review.
#include "testmain.h"

#include "graphfixture.h"
#include "scriptedprompt.h"

#include "analysis/functions.h"
#include "analysis/timingwizard.h"
#include "app/settings.h"
#include "core/databranch.h"
#include "core/datafolder.h"
#include "core/datamanager.h"
#include "graph/graphwindow.h"
#include "shell/windowsmanager.h"

#include "ui_timingwizard.h"

#include <QLabel>
#include <QPainter>
#include <QLineEdit>
#include <QRadioButton>

#include <memory>

namespace {

QString reviewFolder()
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/../review");
}

QVector<double> gate(int n, const QVector<QPair<int, int>> &runs)
{
    QVector<double> y(n, 0.0);
    for (const auto &run : runs) {
        for (int i = run.first; i <= run.second && i < n; ++i)
            y[i] = 5.0;
    }
    return y;
}

const QString kNoSecondGate
    = QStringLiteral("A second gate's data is needed: show the plots of both gates of the run in the graph.");

QImage pictureOf(const QLabel *label)
{
    return label->pixmap(Qt::ReturnByValue).toImage();
}

} // namespace

class TestTimingWizard : public QObject
{
    Q_OBJECT

    std::unique_ptr<CSettings> m_settings;
    std::unique_ptr<CDataManager> m_data;
    std::unique_ptr<CWindowsManager> m_manager;
    std::unique_ptr<TimingWizard> m_wizard;
    ScriptedPrompt m_prompt;
    CPrompt *m_previousPrompt = nullptr;
    int m_run = -1;

    int series(int code, const QVector<double> &y, double interval = 0.01)
    {
        const int key = m_data->CreateDataBranch(code, interval, 0, 0, m_run);
        m_data->GetDataFolder(m_run)->AddBranchKey(key);
        CDataBranch *s = m_data->GetDataBranch(key);
        s->m_Name = QStringLiteral("S%1").arg(key);
        s->m_Unit = QStringLiteral("V");
        for (int i = 0; i < y.size(); ++i)
            s->AddSample(i, y.at(i));
        return key;
    }
    CGraphWindow *graph() const { return m_manager->m_pCurrentGraph; }
    void addPlot(int key) { graph()->AddPlot(quvarin::test::GraphFixture::plot(key)); }

    TimingWizard *open()
    {
        m_wizard = std::make_unique<TimingWizard>(m_manager.get());
        m_wizard->init();
        m_wizard->show();
        if (!QTest::qWaitForWindowExposed(m_wizard.get()))
            return nullptr;
        return m_wizard.get();
    }
    // Near the left edge: a radio button takes clicks on its indicator and text only.
    static void click(QAbstractButton *button)
    {
        QTest::mouseClick(button, Qt::LeftButton, Qt::NoModifier, QPoint(6, button->height() / 2));
    }
    QAbstractButton *wizardButton(QWizard::WizardButton which) const { return m_wizard->button(which); }
    // Quantity, Next, method, length, Finish; the text of the box, answered with Retry.
    QString result(int mode, const QString &length)
    {
        TimingWizard *w = m_wizard.get();
        if (w->currentId() != w->pageIds().first())
            click(wizardButton(QWizard::BackButton));
        click(w->m_measurementGroup.button(mode % 10));
        click(wizardButton(QWizard::NextButton));
        click(w->m_methodGroup.button(mode));
        w->ui->lengthLineEdit->setText(length);
        m_prompt.m_answers = { QMessageBox::Retry };
        const int before = m_prompt.m_requests.size();
        click(wizardButton(QWizard::FinishButton));
        return m_prompt.m_requests.size() == before + 1 ? m_prompt.m_requests.last().text
                                                        : QStringLiteral("(no box)");
    }
    void showGraph(int cursorPlot)
    {
        m_manager->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_manager.get()));
        graph()->resize(800, 500);
        graph()->show();
        if (cursorPlot >= 0)
            graph()->SelectCursorPlot(cursorPlot, true, nullptr);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(QDir().mkpath(reviewFolder()));
        QApplication::setFont(QFont(QStringLiteral("DejaVu Sans"), 9));
    }
    void init()
    {
        if (!CSorvantaSignals::m_pGlobalSorvantaSignals)
            new CSorvantaSignals(nullptr);
        quvarin::test::GraphFixture::catalogue();
        m_previousPrompt = CPrompt::setBackend(&m_prompt);
        m_prompt.reset();
        m_settings = std::make_unique<CSettings>();
        m_data = std::make_unique<CDataManager>();
        m_run = m_data->CreateDataFolder()->m_Key;
        m_manager = std::make_unique<CWindowsManager>(nullptr);
        m_manager->init();
        m_manager->resize(1200, 800);
    }
    void cleanup()
    {
        m_wizard.reset();
        m_manager.reset();
        m_data.reset();
        m_settings.reset();
        CPrompt::setBackend(m_previousPrompt);
    }

    void opensOnStepOne()
    {
        TimingWizard *w = open();
        QVERIFY(w);
        QCOMPARE(w->currentId(), w->pageIds().first());
        QCOMPARE(w->windowTitle(), QStringLiteral("Timing Wizard: Step 1 of 2 - Measurement"));
        QCOMPARE(w->ui->questionLabel->text(), QStringLiteral("What do you want to measure?"));
        QVERIFY(w->ui->timeRadioButton->isChecked());
        QCOMPARE(w->m_measurement, 0);
        QCOMPARE(w->size(), QSize(471, 300));
        QCOMPARE(w->ui->lengthLineEdit->text(), QStringLiteral("3"));
        // Step 2 is prepared for Time: its three methods, no length row.
        QVERIFY(w->ui->lengthLineEdit->isHidden());
        QVERIFY(w->ui->lengthTypeLabel->isHidden());
        QVERIFY(w->ui->lengthUnit->isHidden());
        QVERIFY(!w->ui->timeOneGateRadioButton->isHidden());
        QVERIFY(!w->ui->timePendulumRadioButton->isHidden());
        QVERIFY(w->ui->velocityOneGateRadioButton->isHidden());
        QCOMPARE(w->button(QWizard::NextButton)->text(), QStringLiteral("Next"));
        QCOMPARE(w->button(QWizard::FinishButton)->text(), QStringLiteral("Finish"));
        QVERIFY(w->button(QWizard::FinishButton)->isVisible());
        QVERIFY(w->grab().save(reviewFolder() + QStringLiteral("/timingwizard_step1.png")));
    }

    void methodsPerQuantity_data()
    {
        QTest::addColumn<int>("quantity");
        QTest::addColumn<QStringList>("methods");
        QTest::addColumn<QString>("lengthLabel");
        QTest::addColumn<QString>("file");
        QTest::newRow("time") << 0
                              << QStringList{QStringLiteral("At one gate"), QStringLiteral("Between gates"),
                                             QStringLiteral("Pendulum (one gate)")}
                              << QString() << QStringLiteral("time");
        QTest::newRow("velocity") << 1
                                  << QStringList{QStringLiteral("At one gate"), QStringLiteral("Between gates"),
                                                 QStringLiteral("Collision (two gates)")}
                                  << QStringLiteral("Distance") << QStringLiteral("velocity");
        QTest::newRow("acceleration") << 2
                                      << QStringList{QStringLiteral("At one gate"), QStringLiteral("Between gates")}
                                      << QStringLiteral("Width") << QStringLiteral("acceleration");
    }
    void methodsPerQuantity()
    {
        QFETCH(int, quantity);
        QFETCH(QStringList, methods);
        QFETCH(QString, lengthLabel);
        QFETCH(QString, file);
        TimingWizard *w = open();
        QVERIFY(w);
        QRadioButton *quantities[] = {w->ui->timeRadioButton, w->ui->velocityRadioButton,
                                      w->ui->accelerationRadioButton};
        click(quantities[quantity]);
        QCOMPARE(w->m_measurement, quantity);
        click(wizardButton(QWizard::NextButton));
        QCOMPARE(w->currentId(), w->pageIds().last());
        QCOMPARE(w->windowTitle(), QStringLiteral("Timing Wizard : Step 2 of 2 - Method"));
        QStringList shown;
        for (QRadioButton *b : w->ui->wizardPage2->findChildren<QRadioButton *>()) {
            if (b->isVisible())
                shown << b->text();
        }
        QCOMPARE(shown, methods);
        // Next selects "At one gate" of the quantity and reads that method.
        QAbstractButton *oneGate = w->m_methodGroup.button(quantity);
        QVERIFY(oneGate->isChecked());
        QCOMPARE(oneGate->text(), QStringLiteral("At one gate"));
        QCOMPARE(w->m_mode, quantity);
        QCOMPARE(w->ui->lengthLineEdit->isVisible(), !lengthLabel.isEmpty());
        if (!lengthLabel.isEmpty()) {
            QCOMPARE(w->ui->lengthTypeLabel->text(), lengthLabel);
            QCOMPARE(w->ui->lengthLineEdit->text(), QStringLiteral("3"));
            QCOMPARE(w->ui->lengthUnit->text(), QStringLiteral("cm"));
        }
        QVERIFY(w->grab().save(reviewFolder() + QStringLiteral("/timingwizard_step2_%1.png").arg(file)));
        click(wizardButton(QWizard::BackButton));
        QCOMPARE(w->currentId(), w->pageIds().first());
        QCOMPARE(w->windowTitle(), QStringLiteral("Timing Wizard: Step 1 of 2 - Measurement"));
    }

    void picturePerMode()
    {
        TimingWizard *w = open();
        QVERIFY(w);
        const QPair<int, const char *> pictures[] = {
            {0, "timming-wizard2"}, {10, "timming-wizard3"}, {20, "timming-wizard4"}, {1, "timming-wizard2"},
            {11, "timming-wizard3"}, {21, "timming-wizard7"}, {2, "timming-wizard8"}, {12, "timming-wizard9"}};
        for (const auto &p : pictures) {
            const int quantity = p.first % 10;
            click(w->m_measurementGroup.button(quantity));
            click(wizardButton(QWizard::NextButton));
            click(w->m_methodGroup.button(p.first));
            QCOMPARE(w->m_mode, p.first);
            const QImage expected(QStringLiteral(":/images/TimingWizard/%1.png").arg(QLatin1String(p.second)));
            QVERIFY(!expected.isNull());
            QVERIFY2(pictureOf(w->ui->TimingTypeIconLable) == expected.convertToFormat(pictureOf(w->ui->TimingTypeIconLable).format()),
                     p.second);
            click(wizardButton(QWizard::BackButton));
        }
        QVERIFY(!QImage(QStringLiteral(":/images/TimingWizard/timming-wizard1.png")).isNull());
    }

    // The carts, the two carts and the pendulum are drawings in the set's colours: a blue
    // cart or bob on the light ground, the dark gates, not one grey box.
    void picturesAreDrawings_data()
    {
        QTest::addColumn<QString>("path");
        for (const char *name : { "timming-wizard2", "online/cart1", "online/cart2", "online/pendulum", "online/2carts" })
            QTest::newRow(name) << QStringLiteral(":/images/TimingWizard/%1.png").arg(QLatin1String(name));
    }
    void picturesAreDrawings()
    {
        QFETCH(QString, path);
        const QImage image = QImage(path).convertToFormat(QImage::Format_RGB32);
        QCOMPARE(image.size(), QSize(240, 160));
        const QColor ground(0xEE, 0xEE, 0xEE), blue(0x00, 0x7D, 0xC3), gate(0x5A, 0x5A, 0x5A);
        QHash<QRgb, int> counts;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                ++counts[image.pixel(x, y)];
        const int area = image.width() * image.height();
        QVERIFY2(counts.value(ground.rgb()) > area / 2, "the light ground of the set");
        QVERIFY2(counts.value(blue.rgb()) > 200, "a blue cart or bob");
        QVERIFY2(counts.value(gate.rgb()) > 200, "a dark gate");
        QVERIFY2(counts.size() > 8, "more than a few flat boxes");

        // One sheet of them all for the reviewer.
        static QImage sheet;
        const int index = QStringList { "timming-wizard2", "online/cart1", "online/cart2", "online/pendulum",
            "online/2carts" }.indexOf(QString::fromLatin1(QTest::currentDataTag()));
        if (sheet.isNull()) {
            sheet = QImage(5 * 250, 170, QImage::Format_RGB32);
            sheet.fill(Qt::white);
        }
        QPainter(&sheet).drawImage(5 + index * 250, 5, image);
        QVERIFY(QDir().mkpath(reviewFolder() + QStringLiteral("/sizes")));
        QVERIFY(sheet.save(reviewFolder() + QStringLiteral("/sizes/timing_pictures.png")));
    }

    // Finish on step 1 before any method: no series; Retry keeps the wizard and its choices,
    // Close ends it.
    void finishOnStepOneAndRetry()
    {
        TimingWizard *w = open();
        QVERIFY(w);
        click(w->ui->velocityRadioButton);
        m_prompt.m_answers = {QMessageBox::Retry, QMessageBox::Close};
        click(wizardButton(QWizard::FinishButton));
        QCOMPARE(m_prompt.texts(), QStringList{QStringLiteral("No suitable plot !")});
        const CPrompt::Request &box = m_prompt.m_requests.first();
        QCOMPARE(box.buttons, QMessageBox::Retry | QMessageBox::Close);
        QCOMPARE(box.defaultButton, QMessageBox::Close);
        QCOMPARE(box.title, m_manager->appTitle());
        QVERIFY(w->isVisible());
        QVERIFY(w->ui->velocityRadioButton->isChecked());
        QCOMPARE(w->currentId(), w->pageIds().first());
        click(wizardButton(QWizard::FinishButton));
        QVERIFY(!w->isVisible());
        QCOMPARE(w->result(), int(QMessageBox::Close));
    }

    // Escape does not end the wizard; Cancel and the close button do.
    void endings()
    {
        TimingWizard *w = open();
        QVERIFY(w);
        QTest::keyClick(w, Qt::Key_Escape);
        QVERIFY(w->isVisible());
        click(wizardButton(QWizard::CancelButton));
        QVERIFY(!w->isVisible());
        QCOMPARE(w->result(), 4);

        w = open();
        QVERIFY(w);
        QVERIFY(w->close());
        QVERIFY(!w->isVisible());
        QCOMPARE(w->result(), 4);
        QVERIFY(m_prompt.m_requests.isEmpty());
    }

    // A length that is not a number is selected and nothing is computed.
    void lengthNotANumber()
    {
        TimingWizard *w = open();
        QVERIFY(w);
        click(w->ui->velocityRadioButton);
        click(wizardButton(QWizard::NextButton));
        w->ui->lengthLineEdit->setText(QStringLiteral("abc"));
        click(wizardButton(QWizard::FinishButton));
        QVERIFY(m_prompt.m_requests.isEmpty());
        QVERIFY(w->isVisible());
        QCOMPARE(w->ui->lengthLineEdit->selectedText(), QStringLiteral("abc"));
        QCOMPARE(w->m_length, 0.0);
        // Time needs no length: the same text is then no obstacle.
        click(wizardButton(QWizard::BackButton));
        click(w->ui->timeRadioButton);
        click(wizardButton(QWizard::NextButton));
        m_prompt.m_answers = {QMessageBox::Close};
        click(wizardButton(QWizard::FinishButton));
        QCOMPARE(m_prompt.m_requests.size(), 1);
    }

    // The cursor plot is gate 1 and the last photogate plot gate 2; the result is the timing
    // text of those series over the cursor range.
    void keysFromGraph_data()
    {
        QTest::addColumn<bool>("temperatureCursor");
        QTest::addColumn<bool>("secondGate");
        QTest::newRow("one photogate plot, no second gate") << false << false;
        QTest::newRow("cursor on a temperature plot") << true << true;
    }
    void keysFromGraph()
    {
        QFETCH(bool, temperatureCursor);
        QFETCH(bool, secondGate);
        const int temperature = series(1, QVector<double>(200, 3.0));
        const int gate1 = series(2, gate(200, {{20, 39}, {120, 139}}));
        const int gate2 = secondGate ? series(111, gate(200, {{60, 79}, {150, 169}})) : -1;
        addPlot(temperature);
        addPlot(gate1);
        if (gate2 >= 0)
            addPlot(gate2);
        m_manager->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_manager.get()));
        graph()->resize(800, 500);
        graph()->show();
        graph()->SelectCursorPlot(temperatureCursor ? 0 : 1, true, nullptr);
        int c1 = -1, c2 = -1, xKey = -1;
        const int cursorKey = graph()->GetCursorsInfo(c1, c2, xKey);
        QCOMPARE(cursorKey, temperatureCursor ? temperature : gate1);

        TimingWizard *w = open();
        QVERIFY(w);
        click(wizardButton(QWizard::NextButton));
        click(w->ui->timeBetweenGatesRadionButton);
        QCOMPARE(w->m_g1Key, cursorKey);
        // A gate is never compared with itself.
        QCOMPARE(w->m_g2Key, secondGate ? gate2 : -1);
        QCOMPARE(w->m_start, c1);
        QCOMPARE(w->m_end, c2);
        m_prompt.m_answers = {QMessageBox::Close};
        click(wizardButton(QWizard::FinishButton));
        const QString expected = secondGate
            ? m_manager->m_functions.FunctionTiming(
                m_data->GetDataBranch(w->m_g1Key), m_data->GetDataBranch(w->m_g2Key), c1, c2, 10, 3.0, 3.0)
            : kNoSecondGate;
        QCOMPARE(m_prompt.texts(), QStringList{expected});
        QVERIFY(!w->isVisible());
    }

    // The whole run between the gates without cursors: one pass each side.
    void timingWithoutCursors()
    {
        const int gate1 = series(2, gate(200, {{20, 39}}));
        const int gate2 = series(2, gate(200, {{60, 79}}));
        addPlot(gate1);
        addPlot(gate2);
        TimingWizard *w = open();
        QVERIFY(w);
        click(w->ui->velocityRadioButton);
        click(wizardButton(QWizard::NextButton));
        click(w->ui->velocityBetweenGatesRadionButton);
        QCOMPARE(w->m_g1Key, gate1);
        QCOMPARE(w->m_g2Key, gate2);
        w->ui->lengthLineEdit->setText(QStringLiteral("20"));
        m_prompt.m_answers = {QMessageBox::Close};
        click(wizardButton(QWizard::FinishButton));
        // 20 cm in 0.4 s.
        QCOMPARE(m_prompt.texts(), QStringList{QStringLiteral("v = 0.5m/s")});
        QCOMPARE(w->m_distance, 20.0);
    }

    // Two gates of every kind the catalogue knows, 100 samples/s: gate 1 blocked from the
    // recording's start to 0.19 s, then a flag through it from 0.88 s to 0.91 s and through
    // gate 2 from 1.28 s to 1.30 s; gate 2 blocked from 2.80 s to the end. Worked out by hand:
    // 0.40 s between the rises; 30 cm in 0.40 s is 0.75 m/s; a 2.5 cm flag in 0.04 s and in
    // 0.03 s makes 0.625 and 0.8333 m/s, their middles 0.395 s apart: 0.53 m/s²; a 3 cm flag
    // makes 0.75 and 1 m/s. Blocked at the start or at the end is no pass.
    void twoGatesOfEveryKind_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<int>("cursorPlot");
        for (int code : { 2, 111, 180 }) {
            QTest::addRow("catalogue %d, no cursor", code) << code << -1;
            QTest::addRow("catalogue %d, cursor on gate 1", code) << code << 0;
            QTest::addRow("catalogue %d, cursor on gate 2", code) << code << 1;
        }
    }
    void twoGatesOfEveryKind()
    {
        QFETCH(int, code);
        QFETCH(int, cursorPlot);
        const int gate1 = series(code, gate(301, { { 0, 19 }, { 88, 91 } }));
        const int gate2 = series(code, gate(301, { { 128, 130 }, { 280, 300 } }));
        addPlot(gate1);
        addPlot(gate2);
        showGraph(cursorPlot);
        QVERIFY(open());
        const QPair<int, const char *> expected[]
            = { { 10, "t = 0.4s" }, { 11, "v = 0.75m/s" }, { 12, "a = 0.53m/s²" },
                  { 21, "v1 = 0.75m/s\nv2 = 1m/s" }, { 0, "t = 0.04s" }, { 1, "v = 0.75m/s" } };
        const QString lengths[] = { QString(), QStringLiteral("30"), QStringLiteral("2.5"),
            QStringLiteral("3"), QString(), QStringLiteral("3") };
        for (int i = 0; i < int(std::size(expected)); ++i) {
            QCOMPARE(result(expected[i].first, lengths[i]), QString::fromUtf8(expected[i].second));
            QCOMPARE(m_wizard->m_g1Key, gate1);
            QCOMPARE(m_wizard->m_g2Key, gate2);
        }
    }

    // A collision whose second gate saw no pass says so; no empty v2 line.
    void collisionWithoutASecondPass()
    {
        const int gate1 = series(180, gate(200, { { 20, 23 } }));
        const int gate2 = series(180, QVector<double>(200, 0.0));
        addPlot(gate1);
        addPlot(gate2);
        showGraph(-1);
        QVERIFY(open());
        QCOMPARE(result(21, QStringLiteral("3")),
            QStringLiteral("v1 = 0.75m/s\nThe second gate saw no pass: there is no v2."));
        QCOMPARE(m_wizard->m_g2Key, gate2);
    }

    // What is missing is said: no gate in the graph, or only one for a two-gate method; a
    // second run's gate is no second gate. Finish on step 1 times with the quantity's one-gate
    // method, and a cursor turned off leaves no range behind.
    void missingParts()
    {
        const int temperature = series(1, QVector<double>(200, 3.0));
        addPlot(temperature);
        showGraph(-1);
        QVERIFY(open());
        QCOMPARE(result(10, QString()),
            QStringLiteral("No suitable plot !\nNone of the graph's plots is a "
                           "photogate's: turn the cursor on and put it on the plot of "
                           "the gate."));
        const int gate1 = series(180, gate(200, { { 20, 29 }, { 120, 134 } }));
        addPlot(gate1);
        int otherRun = m_data->CreateDataFolder()->m_Key;
        std::swap(otherRun, m_run);
        const int gateOfOtherRun = series(180, gate(200, { { 60, 69 } }));
        std::swap(otherRun, m_run);
        addPlot(gateOfOtherRun);
        QCOMPARE(result(10, QString()), kNoSecondGate);
        QCOMPARE(result(21, QStringLiteral("3")), kNoSecondGate);
        QCOMPARE(result(0, QString()), QStringLiteral("t = 0.1s,  0.15s"));
        QCOMPARE(m_wizard->m_g1Key, gate1);

        // The range of a cursor on the gate, then the cursor off again: the whole run.
        graph()->m_cursorPlot = 1;
        graph()->m_cursorIndex = 40;
        graph()->m_cursor2Plot = 1;
        graph()->m_cursor2Index = 150;
        int c1 = -1, c2 = -1, xKey = -1;
        QCOMPARE(graph()->GetCursorsInfo(c1, c2, xKey), gate1);
        QCOMPARE(result(0, QString()), QStringLiteral("t = 0.15s"));
        QCOMPARE(m_wizard->m_start, 40);
        graph()->OnCursor();
        QCOMPARE(graph()->GetCursorsInfo(c1, c2, xKey), -1);
        QCOMPARE(result(0, QString()), QStringLiteral("t = 0.1s,  0.15s"));
        QCOMPARE(m_wizard->m_start, -1);

        // Finish on step 1, step 2 never seen: Velocity at one gate with the length of 3 cm.
        m_wizard.reset();
        QVERIFY(open());
        click(m_wizard->ui->velocityRadioButton);
        m_prompt.m_answers = { QMessageBox::Close };
        click(wizardButton(QWizard::FinishButton));
        QCOMPARE(m_prompt.m_requests.last().text, QStringLiteral("v = 0.3m/s,  0.2m/s"));
    }

    void noGraph()
    {
        const int gate1 = series(2, gate(200, {{20, 39}}));
        addPlot(gate1);
        m_manager->setCurrentGraph(nullptr);
        TimingWizard *w = open();
        QVERIFY(w);
        click(wizardButton(QWizard::NextButton));
        QCOMPARE(w->m_g1Key, -1);
        m_prompt.m_answers = {QMessageBox::Close};
        click(wizardButton(QWizard::FinishButton));
        QCOMPARE(m_prompt.texts(), QStringList{QStringLiteral("No suitable plot !")});
    }
};

QUVARIN_TEST_MAIN(TestTimingWizard)
#include "tst_timingwizard.moc"
