// Calibrations over the real logger stack: the run, colorimeter and manual dialogs, the main
// window and the Dravion manager against the simulated logger on a pseudo-terminal, which sends
// the run's packets as fast as the link takes them; unplugged and plugged back on the way.

#include "simdravionlink.h"
#include "testmain.h"

#include "scriptedprompt.h"

#include "app/settings.h"
#include "app/sorvantasignals.h"
#include "core/databranch.h"
#include "core/datafolder.h"
#include "core/datamanager.h"
#include "core/logicmanager.h"
#include "core/sensorproperties.h"
#include "core/setupinfo.h"
#include "logger/dravionframes.h"
#include "sensors/sensorinfo.h"
#include "setup/calibrationcolorimeter.h"
#include "setup/calibrationdialog.h"
#include "setup/calibrationlauncher.h"
#include "setup/calibrationrules.h"
#include "setup/calibrationrundialog.h"
#include "setup/runbuttons.h"
#include "setup/sensorpropertiesdialog.h"
#include "setup/setupsummaryrows.h"
#include "setup/setupwindow.h"
#include "shell/mainwindow.h"
#include "shell/prompt.h"
#include "ui_calibrationdialog.h"
#include "views/historyroweditors.h"
#include "views/historytreemodel.h"
#include "views/historywindow.h"
#include "ui_calibrationrundialog.h"
#include "ui_colorimetercalibdialog.h"
#include "graph/graphexport.h"
#include "graph/graphwindow.h"

#include <QBuffer>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>
#include <QSignalSpy>

#include <functional>
#include <memory>

class TestCalibrationRunEndToEnd : public QObject
{
    Q_OBJECT

    std::unique_ptr<simdravion::Link> m_link;
    std::unique_ptr<MainWindow> m_window;
    ScriptedPrompt m_prompt;

    CWindowsManager &manager() { return m_window->m_windowsManager; }
    CSetupWindow *controller() { return manager().m_pSetupWindow; }
    CSetupInfo *setup() { return controller()->getSetupInfo(); }
    bool sim(const QJsonObject &request)
    {
        return m_link->call(request).value(QStringLiteral("ok")).toBool();
    }
    bool connectLogger()
    {
        p_LogicManager->StartLoggersDetection();
        return QTest::qWaitFor([&] { return manager().m_loggerConnected; }, 30000)
            && QTest::qWaitFor([&] { return !setup()->m_SelectedSensors.isEmpty(); }, 20000);
    }
    // The run requests (opcode 01) the logger received.
    QList<QByteArray> runRequests()
    {
        QList<QByteArray> frames;
        const QJsonArray log
            = m_link->call({ { "cmd", "dravion_log" } }).value(QStringLiteral("frames")).toArray();
        for (const QJsonValue &value : log)
            if (value.toObject().value(QStringLiteral("op")).toInt() == 1)
                frames << QByteArray::fromHex(
                    value.toObject().value(QStringLiteral("hex")).toString().toLatin1());
        return frames;
    }
    // How many of the four colour records show a calibration (the summary's tick).
    static int calibratedColours()
    {
        int count = 0;
        for (int index = 225; index <= 228; ++index) {
            const SensorCalibrationInfo r = p_LogicManager->sensorsCalibration()->record(index);
            count += r.m_valid || r.m_type != CalibrationValues::None ? 1 : 0;
        }
        return count;
    }
    CMinimalSetupWindow *summary() { return controller()->m_pMinimalSetupWindow; }
    // The properties dialog of the sensor at `position`, opened by the gear of its summary row
    // as the user opens it; it shows the sensor's current reading.
    SensorPropertiesDialog *properties(int position = 0)
    {
        if (summary()->m_pPropertiesDialog && summary()->m_pPropertiesDialog->m_position != position)
            closeProperties();
        if (!summary()->m_pPropertiesDialog)
            summary()->on_SensorPropButton_clicked(position);
        return summary()->m_pPropertiesDialog;
    }
    void closeProperties()
    {
        if (SensorPropertiesDialog *d = summary()->m_pPropertiesDialog)
            static_cast<QDialog *>(d)->reject();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // Whether each sensor's properties dialog comes to show `expected` as its current reading;
    // `shown` gets what they last showed.
    bool everyReadingShows(const QString &expected, QStringList *shown)
    {
        shown->clear();
        bool all = true;
        for (int position = 0; position < setup()->m_SelectedSensors.size(); ++position) {
            QString text;
            // Opened again whenever a rebuild of the summary closed it.
            all = QTest::qWaitFor(
                      [&] {
                          SensorPropertiesDialog *d = properties(position);
                          text = d ? d->currValLabel->text() : QString();
                          return text == expected;
                      },
                      10000)
                && all;
            *shown << text;
        }
        closeProperties();
        return all;
    }
    // Presses Calibrate in the sensor's properties and takes `steps` in the two-point dialog that
    // opens, inside its own modal loop. What went wrong, or nothing.
    QString inCalibrationDialog(const std::function<QString(CalibrationDialog *)> &steps)
    {
        SensorPropertiesDialog *p = properties();
        if (!p || !p->calibratePushButton->isEnabled())
            return QStringLiteral("Calibrate cannot be pressed");
        QString failure = QStringLiteral("no calibration dialog opened");
        QTimer poll;
        poll.setInterval(20);
        connect(&poll, &QTimer::timeout, this, [&] {
            auto *d = qobject_cast<CalibrationDialog *>(QApplication::activeModalWidget());
            if (!d)
                return;
            poll.stop();
            failure = steps(d);
            if (d->isVisible())
                d->reject();
        });
        poll.start();
        QTest::mouseClick(p->calibratePushButton, Qt::LeftButton);
        return failure;
    }
    CColorimeterCalibDialog *openColorimeter()
    {
        const CSensorInfo *catalogue = &p_LogicManager->m_SensorInfo;
        int position = 0;
        while (position < setup()->m_SelectedSensors.size()
            && !CSensorInfo::isColorimeter(
                catalogue->getDravionSensorID(setup()->m_SelectedSensors.at(position)->m_SensorIndex)))
            ++position;
        if (position == setup()->m_SelectedSensors.size())
            return nullptr;
        calibrationlauncher::Request request;
        request.owner = m_window.get();
        request.position = position;
        request.catalogueIndex = setup()->m_SelectedSensors.at(position)->m_SensorIndex;
        request.setup = setup();
        request.connectColorimeter = [this](CColorimeterCalibDialog *d) {
            connect(d, &CColorimeterCalibDialog::calibrationModified, controller(),
                [this](const CalibrationValues &v) { controller()->on_calibrationChanged(v, 0); });
        };
        return calibrationlauncher::launch(request).colorimeter;
    }

    CustomRunButton *runButton() { return m_window->m_pRunButton; }

    // Calibrate pressed at the knob stage, the calibration run measured and ended by the logger:
    // what went wrong, or nothing once the dialog said calibrated.
    QString calibrateToTheEnd(CColorimeterCalibDialog *d, QSignalSpy &on)
    {
        QTest::mouseClick(d->ui->calibratePushButton, Qt::LeftButton);
        if (!QTest::qWaitFor([&] { return d->stages().stage() == calibration::ColorimeterStages::Calibrating; }, 30000))
            return QStringLiteral("the calibration run never started");
        const auto measured = [&] {
            return setup()->m_ColorimeterReference[0] > -1.0 && setup()->m_ColorimeterReference[2] > -1.0
                && setup()->m_ColorimeterReference[3] > -1.0;
        };
        if (!QTest::qWaitFor(measured, 30000))
            return QStringLiteral("red, blue and amber were not all measured");
        if (!sim({ { "cmd", "dravion_emit" }, { "name", "ttyACM0" }, { "event", "run_ended" } }))
            return QStringLiteral("the logger could not end the run");
        if (!QTest::qWaitFor([&] { return on.count() == 1; }, 30000) || !on.at(0).at(0).toBool())
            return QStringLiteral("the dialog did not say calibrated");
        return QString();
    }

    // The logger's sensor with its first measurement on, in the summary.
    bool showSensor()
    {
        if (!QTest::qWaitFor([&] { return !setup()->m_SelectedSensors.isEmpty(); }, 20000))
            return false;
        controller()->measurementChanged({ true }, 0);
        return QTest::qWaitFor([&] { return summaryRow() != nullptr; }, 20000);
    }
    CSetupSummaryRow *summaryRow()
    {
        return qobject_cast<CSetupSummaryRow *>(summary()->sensorsTable()->cellWidget(0, 0));
    }
    bool replug()
    {
        closeProperties();
        if (!sim({ { "cmd", "unplug" } })
            || !QTest::qWaitFor([&] { return !manager().m_loggerConnected; }, 20000))
            return false;
        return sim({ { "cmd", "plug" }, { "kind", "usb" }, { "product", "STM32 Virtual ComPort" } })
            && connectLogger() && showSensor();
    }
    // The sensor reads `raw` from now on; true once the setup's snapshot has it. The properties
    // dialog asks for the readings; a rebuild of the summary (a sensor or calibration changed)
    // closes it, and it is opened again as the user would.
    bool sensorReads(int raw)
    {
        return sim({ { "cmd", "dravion_config" }, { "name", "ttyACM0" }, { "body_words", QJsonArray { raw } } })
            && QTest::qWaitFor(
                [&] {
                    if (!QApplication::activeModalWidget()
                        || qobject_cast<SensorPropertiesDialog *>(QApplication::activeModalWidget()))
                        properties();
                    return !setup()->m_SnapshotValues.isEmpty() && setup()->m_SnapshotValues.at(0) == raw;
                },
                20000);
    }

    // The current reading the sensor's properties show, e.g. "205.247 (kPa)".
    QString currentReading()
    {
        SensorPropertiesDialog *d = properties();
        return d ? d->currValLabel->text() : QString();
    }
    // Whether the summary shows the sensor as calibrated.
    bool tick()
    {
        CSetupSummaryRow *row = summaryRow();
        return row && !row->calibratedIconLabel->isHidden();
    }
    // The first value of a short run, as the run's series stored it; empty without one.
    QString runReading()
    {
        closeProperties();
        setup()->m_RateCode = 8;
        setup()->m_NumberOfSamples = 5;
        setup()->m_TriggerType = 0;
        controller()->rememberRunSetup();
        CDataManager *data = CDataManager::m_pDataManager;
        const int runs = data->GetNumDataFolders();
        if (!QTest::qWaitFor([&] { return runButton()->isEnabled(); }, 60000))
            return QStringLiteral("run not enabled");
        QTest::mouseClick(runButton(), Qt::LeftButton);
        if (!QTest::qWaitFor([&] { return data->GetNumDataFolders() > runs; }, 20000)
            || !QTest::qWaitFor([&] { return runButton()->m_runState == 0 && runButton()->isEnabled(); }, 30000))
            return QStringLiteral("no run");
        CDataFolder *run = data->GetLastDataFolder();
        CDataBranch *series = run ? data->GetDataBranchAt(run->m_BranchKeys, 0) : nullptr;
        if (!series || series->m_Y.GetSize() == 0)
            return QStringLiteral("no samples");
        return QString::number(series->m_Y.GetAt(0), 'f', 3);
    }
    // Locks a point: the real value typed, Set pressed at the reading the dialog shows.
    static void lock(CalibrationDialog *d, int point, const QString &real)
    {
        QLineEdit *edit = point == 1 ? d->ui->firstRealValueEdit : d->ui->secondRealValueEdit;
        edit->setText(real);
        QTest::mouseClick(point == 1 ? d->ui->set1Button : d->ui->set2Button, Qt::LeftButton);
    }
    // The colour colorimeter in the lab, its four colours ticked, at rest.
    bool startColorimeterLab(const QJsonArray &subs)
    {
        if (!sim({ { "cmd", "dravion_config" }, { "name", "ttyACM0" }, { "packets", 20 },
                { "sensors", QJsonArray { QJsonObject { { "port", 1 }, { "id", 0x1900 }, { "subs", subs } } } } }))
            return false;
        CPrompt::setBackend(&m_prompt);
        m_window = std::make_unique<MainWindow>();
        m_window->init();
        m_window->show();
        manager().m_timings.settleMs = 30;
        if (!connectLogger())
            return false;
        CSettings::m_pSettings->m_applicationMode = 1;
        manager().onStartStandardMode();
        if (!QTest::qWaitFor([&] { return setup()->m_SelectedSensors.size() == 4; }, 20000))
            return false;
        // Each colour's % ticked, as the user does.
        for (int position = 0; position < 4; ++position)
            controller()->measurementChanged({ true }, position);
        return QTest::qWaitFor([&] { return m_window->m_pRunButton->isEnabled(); }, 30000);
    }
    // A run of 20 samples at 10 per second, from the Run button to the button at rest.
    bool runTwentySamples()
    {
        CustomRunButton *button = m_window->m_pRunButton;
        setup()->m_RateCode = 8;
        setup()->m_NumberOfSamples = 20;
        setup()->m_TriggerType = 0;
        controller()->rememberRunSetup();
        CDataManager *data = CDataManager::m_pDataManager;
        const int runs = data->GetNumDataFolders();
        if (!QTest::qWaitFor([&] { return button->isEnabled() && button->m_runState == 0; }, 30000))
            return false;
        QTest::mouseClick(button, Qt::LeftButton);
        if (!QTest::qWaitFor([&] { return data->GetNumDataFolders() == runs + 1; }, 30000))
            return false;
        // Stopped here unless the run is over by itself once its samples are in.
        if (!QTest::qWaitFor([&] { return button->m_runState == 0; }, 15000) && button->isEnabled())
            QTest::mouseClick(button, Qt::LeftButton);
        return QTest::qWaitFor([&] { return button->m_runState == 0; }, 30000);
    }
    // History as its rows read: "run[series,series],run[...]".
    QString historyText(const QModelIndex &parent = QModelIndex()) const
    {
        CHistoryWindow *history = m_window->m_windowsManager.m_pHistoryWindow;
        QStringList rows;
        for (int row = 0; history && row < history->model()->rowCount(parent); ++row) {
            const QModelIndex index = history->model()->index(row, 0, parent);
            QWidget *widget = history->treeView()->indexWidget(index);
            if (auto *run = qobject_cast<DataFolderEditor *>(widget))
                rows << run->captionLabel()->text() + QLatin1Char('[') + historyText(index) + QLatin1Char(']');
            else if (auto *series = qobject_cast<DataBranchEditor *>(widget))
                rows << series->caption();
        }
        return rows.join(QLatin1Char(','));
    }
    // Every run's series: name, then each sample as x=y.
    static QStringList runsContent()
    {
        QStringList content;
        CDataManager *data = CDataManager::m_pDataManager;
        for (int position = 0; position < data->GetNumDataFolders(); ++position) {
            CDataFolder *run = data->GetDataFolderByIndex(position);
            content << run->m_Name;
            for (int key : run->m_BranchKeys.Snapshot()) {
                CDataBranch *series = data->GetDataBranch(key);
                QStringList samples;
                for (int i = 0; series && i < series->m_Y.GetSize(); ++i)
                    samples << QString::number(series->m_X.GetAt(i)) + QLatin1Char('=')
                            + QString::number(series->m_Y.GetAt(i));
                content << (series ? series->m_Name : QStringLiteral("?")) + QLatin1Char(':')
                            + samples.join(QLatin1Char(' '));
            }
        }
        return content;
    }

private slots:
    void init()
    {
        m_link = std::make_unique<simdravion::Link>();
        QVERIFY(m_link->start(QStringLiteral("ttyACM0")));
        calibration::timings().afterCalibrationMs = 100;
    }
    void cleanup()
    {
        m_window.reset();
        m_link.reset();
        CPrompt::setBackend(nullptr);
        m_prompt.reset();
        calibration::timings() = calibration::Timings();
    }

    void carbonDioxideOffsetReachesTheLogger()
    {
        int index = -1, id = 0;
        {
            CSensorInfo catalogue;
            catalogue.LoadSensorInfo();
            for (int i = 1; i < CSensorInfo::kNumSensors && index < 0; ++i) {
                const CSensorParametersInfo &r = catalogue.record(i);
                if (r.m_calibrationType == CalibrationValues::CarbonDioxideRun && r.m_embeddedCalibration
                    && r.m_dravionId > 0 && catalogue.GetIndexbyID(r.m_dravionId) == i) {
                    index = i;
                    id = r.m_dravionId;
                }
            }
        }
        QVERIFY(index > 0);
        // 180 one-sample packets: the three minutes of the run, sent at once.
        QVERIFY(sim({ { "cmd", "dravion_config" }, { "name", "ttyACM0" }, { "packets", 180 },
            { "sensors", QJsonArray { QJsonObject { { "port", 1 }, { "id", id } } } } }));
        CPrompt::setBackend(&m_prompt);
        m_window = std::make_unique<MainWindow>();
        m_window->init();
        m_window->show();
        manager().m_timings.settleMs = 30;
        p_LogicManager->StartLoggersDetection();
        QVERIFY(QTest::qWaitFor([&] { return manager().m_loggerConnected; }, 30000));
        controller()->show();
        QTRY_VERIFY_WITH_TIMEOUT(!setup()->m_SelectedSensors.isEmpty(), 20000);
        const int port = setup()->m_SelectedSensors.at(0)->m_Port;

        auto *d = new CCalibrationRunDialog(m_window.get());
        QPointer<CCalibrationRunDialog> guard(d);
        d->setMessages(QStringLiteral("idle"), QStringLiteral("running"), QStringLiteral("done"), QString());
        d->setParams(id, port, 180, false, 0, CalibrationValues::CarbonDioxideRun, QString());
        connect(d, &CCalibrationRunDialog::calibrationModified, controller(),
            [this](const CalibrationValues &v) { controller()->on_calibrationChanged(v, 0); });
        QSignalSpy on(d, &CCalibrationRunDialog::CalibrationIsOn);
        d->show();
        QTest::mouseClick(d->ui->startPushButton, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(d->states().running(), 30000);

        CSafeArray<double> &values = p_LogicManager->m_DataManager.m_CalibrationRunValues;
        QTRY_VERIFY_WITH_TIMEOUT(values.GetSize() >= 180, 60000);
        if (d->states().running())
            QVERIFY(sim({ { "cmd", "dravion_emit" }, { "name", "ttyACM0" }, { "event", "run_ended" } }));
        QTRY_COMPARE_WITH_TIMEOUT(on.count(), 1, 30000);

        const int count = values.GetSize();
        double sum = 0.0;
        for (int i = count - 25; i < count; ++i)
            sum += values.GetAt(i);
        const dravion::CalibrationCodes codes = dravion::encodeOffsetOnly(420.0 - sum / 25.0);
        QJsonArray sent;
        QTRY_VERIFY_WITH_TIMEOUT(!(sent = m_link->call({ { "cmd", "dravion_state" }, { "name", "ttyACM0" } })
                                              .value(QStringLiteral("calibration"))
                                              .toArray())
                                      .isEmpty(),
            30000);
        const QByteArray item = QByteArray::fromHex(sent.last().toString().toLatin1());
        QCOMPARE(item.size(), 4);
        QCOMPARE(int(quint8(item.at(0))), port);
        QCOMPARE(int(quint8(item.at(2))), int(codes.gainCode));
        // The sensor keeps the offset itself; the table's record of it goes when the logger is
        // found again, and the sensor's report says from then on.
        QCOMPARE(int(quint8(item.at(3))), int(codes.offsetCode));
    }

    // The colour colorimeter (id 0x1900, four channels on one port) through both stages, then a
    // replug: each colour is read against its own reference while calibrated, and once the
    // references are gone no colour shows a calibration.
    void colorimeterCalibrationAndReplug()
    {
        // Red 3000, green 3686 (the knob turned to 90 %), blue 2500, amber 2000.
        QVERIFY(sim({ { "cmd", "dravion_config" }, { "name", "ttyACM0" }, { "packets", 20 },
            { "sensors",
                QJsonArray { QJsonObject { { "port", 1 }, { "id", 0x1900 },
                    { "subs", QJsonArray { 3000, 3686, 2500, 2000 } } } } } }));
        CPrompt::setBackend(&m_prompt);
        m_window = std::make_unique<MainWindow>();
        m_window->init();
        m_window->show();
        manager().m_timings.settleMs = 30;
        QVERIFY(connectLogger());
        controller()->show();
        QTRY_COMPARE_WITH_TIMEOUT(setup()->m_SelectedSensors.size(), 4, 20000);

        QPointer<CColorimeterCalibDialog> d = openColorimeter();
        QVERIFY(d);
        QSignalSpy on(d, &CColorimeterCalibDialog::CalibrationIsOn);
        // The knob stage measures green alone and shows its transmittance.
        QTRY_COMPARE_WITH_TIMEOUT(setup()->m_ColorimeterReference[1].load(), 3686.0, 30000);
        QTRY_COMPARE_WITH_TIMEOUT(d->ui->sensorInfoLabel->text(), QStringLiteral("Transmitance 90%"), 10000);
        QVERIFY(sim({ { "cmd", "dravion_log" }, { "name", "ttyACM0" }, { "clear", true } }));
        const QString failure = calibrateToTheEnd(d, on);
        QVERIFY2(failure.isEmpty(), qPrintable(failure));

        // One entry for the port, with the bits of red, blue and amber, one reading of each.
        const QList<QByteArray> runs = runRequests();
        QVERIFY(!runs.isEmpty());
        const QByteArray &request = runs.last();
        QCOMPARE(int(quint8(request.at(18))), 1);
        QCOMPARE(int(quint8(request.at(19))), 1);
        QCOMPARE(int(quint8(request.at(20))), 0x04 | 0x10 | 0x40 | 0x80);
        QCOMPARE(setup()->m_ColorimeterReference[0].load(), 3000.0);
        QCOMPARE(setup()->m_ColorimeterReference[1].load(), 3686.0);
        QCOMPARE(setup()->m_ColorimeterReference[2].load(), 2500.0);
        QCOMPARE(setup()->m_ColorimeterReference[3].load(), 2000.0);
        QCOMPARE(calibratedColours(), 4);

        // Unplugged and plugged back: the references are gone, and so is the calibration.
        QVERIFY(sim({ { "cmd", "unplug" } }));
        QTRY_VERIFY_WITH_TIMEOUT(!manager().m_loggerConnected, 20000);
        QTRY_VERIFY_WITH_TIMEOUT(d->stages().stage() == calibration::ColorimeterStages::Knob, 10000);
        QVERIFY(!d->stages().calibrated());
        QVERIFY(sim({ { "cmd", "plug" }, { "kind", "usb" }, { "product", "STM32 Virtual ComPort" } }));
        QVERIFY(connectLogger());
        QTRY_COMPARE_WITH_TIMEOUT(setup()->m_SelectedSensors.size(), 4, 20000);
        for (const auto &reference : setup()->m_ColorimeterReference)
            QCOMPARE(reference.load(), -1.0);
        QCOMPARE(calibratedColours(), 0);
        delete d;

        // Opened again, the dialog starts at the knob stage.
        std::unique_ptr<CColorimeterCalibDialog> again(openColorimeter());
        QVERIFY(again);
        QVERIFY(!again->stages().calibrated());
        QCOMPARE(again->stages().stage(), int(calibration::ColorimeterStages::Knob));
        QVERIFY(!again->ui->resetPushButton->isVisible());
    }

    // Pressure (id 1): raw 1000 and 3000 read 104.339 and 306.155 kPa before a calibration; the
    // teacher says they are 150 and 250. At raw 2000 the sensor then reads 199.950, 205.247
    // without the calibration.
    void twoPointCalibrationOutlivesAReplug()
    {
        QVERIFY(sim({ { "cmd", "dravion_config" }, { "name", "ttyACM0" }, { "packets", 5 },
            { "sensors", QJsonArray { QJsonObject { { "port", 1 }, { "id", 1 } } } },
            { "body_words", QJsonArray { 1000 } } }));
        m_window = std::make_unique<MainWindow>();
        m_window->init();
        m_window->show();
        manager().m_timings.settleMs = 30;
        manager().m_timings.protectionMs = 3000;
        // The stop that follows the hello ends a run: the button settles back to idle after it.
        QSignalSpy stopped(CSorvantaSignals::m_pGlobalSorvantaSignals, &CSorvantaSignals::LoggerExperimentEnd);
        p_LogicManager->StartLoggersDetection();
        QVERIFY(QTest::qWaitFor([&] { return manager().m_loggerConnected; }, 30000));
        QVERIFY(QTest::qWaitFor([&] { return !stopped.isEmpty(); }, 20000));
        QTRY_COMPARE_WITH_TIMEOUT(runButton()->m_runState, 0, 20000);
        CSettings::m_pSettings->m_applicationMode = 1;
        manager().onStartStandardMode();
        QVERIFY(showSensor());
        QVERIFY(!tick());

        const int prompts = m_prompt.texts().size();
        // Sensor Setup > Calibrate: two points locked at raw 1000 and 3000, then Calibrate.
        QVERIFY(properties());
        QVERIFY(sensorReads(1000));
        QString failure = inCalibrationDialog([&](CalibrationDialog *d) -> QString {
            if (!d->ui->calibrateButton->isVisible())
                return QStringLiteral("no Calibrate");
            if (!QTest::qWaitFor([&] { return d->ui->currentReadingEdit1->text() == QLatin1String("104.339"); }, 20000))
                return QStringLiteral("point 1 measured ") + d->ui->currentReadingEdit1->text();
            lock(d, 1, QStringLiteral("150"));
            if (!sensorReads(3000))
                return QStringLiteral("raw 3000 never read");
            if (!QTest::qWaitFor([&] { return d->ui->currentReadingEdit2->text() == QLatin1String("306.155"); }, 20000))
                return QStringLiteral("point 2 measured ") + d->ui->currentReadingEdit2->text();
            lock(d, 2, QStringLiteral("250"));
            if (!d->ui->calibrateButton->isEnabled())
                return QStringLiteral("Calibrate disabled");
            QTest::mouseClick(d->ui->calibrateButton, Qt::LeftButton);
            return d->isVisible() ? QStringLiteral("still open after Calibrate") : QString();
        });
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
        QCOMPARE(m_prompt.texts().size(), prompts);

        QVERIFY(sensorReads(2000));
        QTRY_COMPARE_WITH_TIMEOUT(currentReading(), QStringLiteral("199.950 (kPa)"), 20000);
        QVERIFY(tick());
        QCOMPARE(runReading(), QStringLiteral("199.950"));

        // Unplugged and plugged back: the same calibration, its tick and its Reset.
        QVERIFY(replug());
        QVERIFY(properties());
        QVERIFY(sensorReads(2000));
        QTRY_COMPARE_WITH_TIMEOUT(currentReading(), QStringLiteral("199.950 (kPa)"), 20000);
        QVERIFY(tick());
        QCOMPARE(runReading(), QStringLiteral("199.950"));
        failure = inCalibrationDialog([&](CalibrationDialog *d) -> QString {
            if (d->ui->calibrateButton->isVisible())
                return QStringLiteral("Calibrate offered over the calibration in use");
            if (!d->ui->defaultButton->isVisible() || !d->ui->defaultButton->isEnabled())
                return QStringLiteral("no Reset");
            const QString fields = d->ui->firstRealValueEdit->text() + QLatin1Char(' ')
                + d->ui->secondRealValueEdit->text() + QLatin1Char(' ') + d->ui->currentReadingEdit1->text()
                + QLatin1Char(' ') + d->ui->currentReadingEdit2->text();
            if (fields != QLatin1String("150 250 104.339 306.155"))
                return QStringLiteral("the calibration shows ") + fields;
            // Reset: back to the uncalibrated readings.
            QTest::mouseClick(d->ui->defaultButton, Qt::LeftButton);
            return d->isVisible() ? QStringLiteral("still open after Reset") : QString();
        });
        QVERIFY2(failure.isEmpty(), qPrintable(failure));

        // Uncalibrated readings and no tick, also after another replug.
        QTRY_COMPARE_WITH_TIMEOUT(currentReading(), QStringLiteral("205.247 (kPa)"), 20000);
        QTRY_VERIFY_WITH_TIMEOUT(!tick(), 20000);
        QVERIFY(replug());
        QVERIFY(properties());
        QVERIFY(sensorReads(2000));
        QTRY_COMPARE_WITH_TIMEOUT(currentReading(), QStringLiteral("205.247 (kPa)"), 20000);
        QVERIFY(!tick());
        QCOMPARE(runReading(), QStringLiteral("205.247"));
    }

    // Two runs of the colorimeter, then its calibration: the knob stage, a calibration closed
    // half-way, and one to the end. A calibration run is no experiment: History keeps exactly
    // the two runs, and neither gains a series or a sample.
    void calibrationRunsLeaveTheRunsAsTheyWere()
    {
        QVERIFY(startColorimeterLab(QJsonArray { 3000, 3686, 2500, 2000 }));
        QVERIFY(runTwentySamples());
        QVERIFY(runTwentySamples());
        const QString history = historyText();
        QVERIFY2(history.startsWith(QStringLiteral("Run 1[Colorimeter ")), qPrintable(history));
        QVERIFY2(history.contains(QStringLiteral("],Run 2[Colorimeter ")), qPrintable(history));
        QCOMPARE(history.count(QStringLiteral("Run ")), 2);
        const QStringList runs = runsContent();
        QCOMPARE(CDataManager::m_pDataManager->GetNumDataFolders(), 2);

        // The knob stage, then Calibrate; closed while the calibration runs.
        QPointer<CColorimeterCalibDialog> d = openColorimeter();
        QVERIFY(d);
        QTRY_COMPARE_WITH_TIMEOUT(setup()->m_ColorimeterReference[1].load(), 3686.0, 30000);
        QCOMPARE(historyText(), history);
        QTest::mouseClick(d->ui->calibratePushButton, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(d->stages().stage() == calibration::ColorimeterStages::Calibrating, 30000);
        QTRY_VERIFY_WITH_TIMEOUT(setup()->m_ColorimeterReference[0] > -1.0, 30000);
        QCOMPARE(historyText(), history);
        d->close();
        QTRY_VERIFY_WITH_TIMEOUT(!d->isVisible(), 30000);
        delete d;

        // Calibrated to the end.
        d = openColorimeter();
        QVERIFY(d);
        QSignalSpy on(d, &CColorimeterCalibDialog::CalibrationIsOn);
        QTRY_COMPARE_WITH_TIMEOUT(setup()->m_ColorimeterReference[1].load(), 3686.0, 30000);
        const QString failure = calibrateToTheEnd(d, on);
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
        QCOMPARE(historyText(), history);
        QCOMPARE(CDataManager::m_pDataManager->GetNumDataFolders(), 2);
        QCOMPARE(runsContent(), runs);
        delete d;

        // The next run is the user's again: Run 3, after the two as they were.
        QVERIFY(runTwentySamples());
        const QString after = historyText();
        QVERIFY2(after.startsWith(history + QStringLiteral(",Run 3[Colorimeter ")), qPrintable(after));
        QCOMPARE(runsContent().mid(0, runs.size()), runs);
    }

    // Uncalibrated, a colour has no transmittance: the setup says it needs a calibration, Run
    // says so once, and the run records no value rather than the raw count clipped to 100 %.
    void uncalibratedColoursReadNoTransmittance_data()
    {
        QTest::addColumn<int>("red");
        QTest::newRow("red at 3000") << 3000;
        QTest::newRow("red at 1000") << 1000;
    }
    void uncalibratedColoursReadNoTransmittance()
    {
        QFETCH(int, red);
        QVERIFY(startColorimeterLab(QJsonArray { red, 3686, 2500, 2000 }));
        // Each colour's current reading says it needs a calibration; never "0.000 (%)".
        QStringList shown;
        QVERIFY2(everyReadingShows(QStringLiteral("Calibrate to read in %"), &shown), qPrintable(shown.join(" | ")));
        QCOMPARE(shown.size(), 4);
        m_prompt.reset();
        QVERIFY(runTwentySamples());

        // Told once, naming the colours.
        QStringList told;
        for (const QString &text : m_prompt.texts())
            if (text.contains(QStringLiteral("Colorimeter RED")))
                told << text;
        QVERIFY2(told.size() == 1, qPrintable(m_prompt.texts().join(" | ")));
        QVERIFY2(told.first().contains(QStringLiteral("calibrated")), qPrintable(told.first()));

        CDataManager *data = CDataManager::m_pDataManager;
        CDataFolder *run = data->GetLastDataFolder();
        QVERIFY(run);
        int colours = 0;
        for (int key : run->m_BranchKeys.Snapshot()) {
            CDataBranch *series = data->GetDataBranch(key);
            if (!series || series->m_SensorIndex < CSetupInfo::FirstColourRecord
                || series->m_SensorIndex >= CSetupInfo::FirstColourRecord + CSetupInfo::ColorimeterCount)
                continue;
            ++colours;
            QCOMPARE(series->m_Y.GetSize(), 0);
        }
        QVERIFY(colours > 0);
        CGraphWindow *graph = manager().m_pCurrentGraph;
        QVERIFY(graph);
        QBuffer csv;
        QVERIFY(csv.open(QIODevice::WriteOnly));
        QVERIFY(graphexport::writeCsv(&csv, *graph, QLocale::c()));
        const QList<QByteArray> lines = csv.data().split('\n');
        for (int i = 1; i < lines.size(); ++i)
            QVERIFY2(!lines.at(i).contains("100"), lines.at(i).constData());
    }
};

QUVARIN_TEST_MAIN(TestCalibrationRunEndToEnd)
#include "tst_calibrationrun_endtoend.moc"
