/*
 * Runs one CSettings object from four threads at once: two savers, a loader, and an assigner that
 * writes its fields without pause. The first three do a fixed number of rounds and are joined
 * first, and the assigner is stopped only afterwards, so fields keep changing until the last save
 * is done. Then a separate reader parses the settings file and its sections and keys are counted,
 * which would show a torn or partial file.
 */
#include "inireader.h"
#include "testmain.h"

#include "app/paths.h"
#include "app/settings.h"

#include <atomic>
#include <thread>
#include <vector>

class TestSettingsThreads : public QObject
{
    Q_OBJECT

private slots:
    // Two savers, a loader and a thread assigning fields at once: every save succeeds and the
    // file reads back whole, with every key.
    void saveLoadAndAssignAtOnce()
    {
        QDir(configFolder()).removeRecursively();
        CSettings settings;
        std::atomic<int> failedSaves { 0 };
        std::atomic<bool> assigning { true };
        std::vector<std::thread> threads;
        for (int saver = 0; saver < 2; ++saver) {
            threads.emplace_back([&] {
                for (int i = 0; i < 60; ++i) {
                    if (!settings.SaveSettings())
                        ++failedSaves;
                }
            });
        }
        threads.emplace_back([&] {
            for (int i = 0; i < 60; ++i)
                settings.LoadSettings();
        });
        std::thread assigner([&] {
            for (int i = 0; assigning; ++i) {
                settings.m_lastPort = QStringLiteral("ttyUSB%1").arg(i % 10);
                settings.m_lastPortType = i % 4;
                settings.m_loggerName = QStringLiteral("logger %1").arg(i);
                settings.m_workbookLPH = QString::number(i, 16);
                settings.m_sensorInfoIndex[i % CSettings::ChannelCount] = i % 232;
                settings.m_measurementActive[i % CSettings::ChannelCount][i % CSettings::MeasurementCount]
                    = i % 2;
                // Read back while LoadSettings may be replacing the field: it must be empty or
                // start with ttyUSB. A bad read is counted in failedSaves too, so the final zero
                // covers both.
                const QString port = settings.m_lastPort;
                if (!port.isEmpty() && !port.startsWith(QLatin1String("ttyUSB")))
                    ++failedSaves;
            }
        });
        for (std::thread &t : threads)
            t.join();
        // Cleared only after the joins; earlier, the remaining saves could run with no writer
        // beside them.
        assigning = false;
        assigner.join();
        QCOMPARE(failedSaves.load(), 0);

        QString error;
        const QJsonObject sections = quvarin::test::readIniIndependently(settings.settingsFile(), &error)
                                         .value(QStringLiteral("sections"))
                                         .toObject();
        QVERIFY2(!sections.isEmpty(), qPrintable(error));
        QCOMPARE(sections.size(), 1 + CSettings::ChannelCount);
        QCOMPARE(sections.value(QStringLiteral("General")).toObject().size(), 22);
        for (int c = 0; c < CSettings::ChannelCount; ++c)
            QCOMPARE(sections.value(QStringLiteral("channel_%1").arg(c)).toObject().size(),
                2 + CSettings::MeasurementCount);
    }
};

QUVARIN_TEST_MAIN(TestSettingsThreads)
#include "tst_settings_threads.moc"
