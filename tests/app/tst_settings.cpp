/*
 * Checks CSettings against real files in the configuration folder: absent values, the round trip
 * through the INI file, the move from the older file, disk faults, left scratch folders, file
 * modes and channel data. A typical test writes a file by hand, constructs a CSettings, which
 * loads and may migrate at once, and compares its members or the file as an independent reader
 * sees it. The object registers itself in CSettings::m_pSettings, and init() demands that this is
 * null again and empties the folder, so a test must let its settings go. Failed saves reach a
 * process-wide reporter and prompt, which tests that swap them put back.
 */
#include "failingsync.h"
#include "filesizelimit.h"
#include "inireader.h"
#include "scriptedprompt.h"
#include "testmain.h"

#include "app/paths.h"
#include "app/savefailurenotice.h"
#include "app/settings.h"
#include "shell/settingsboxes.h"

#include <QJsonArray>
#include <QScopeGuard>

#include <cerrno>
#include <memory>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using quvarin::test::readIniIndependently;
using quvarin::test::writeFileByHand;

using namespace quvarin::test;

namespace
{

// The file the settings load from and save to. Its content is INI text in spite of the suffix,
// which is why the INI reader can check it.
QString newFile()
{
    return configFolder() + QStringLiteral("/SV4Settings.qsf");
}

// The older program's file. When it exists as a CSettings is constructed, its values are moved
// into the new file and it is removed if that succeeds.
QString oldFile()
{
    return configFolder() + QStringLiteral("/SV4Settings.ini");
}

// The trace written when debug mode is on; the migration tests search it to make sure the
// credential was not written there.
QString logFile()
{
    return configFolder() + QStringLiteral("/log_file.txt");
}

// The permission bits as stat gives them.
int fileMode(const QString &path)
{
    struct stat status;
    // A path that cannot be examined gives -1, which equals no real mode, so a comparison with
    // 0600 fails instead of passing by chance.
    if (::stat(QFile::encodeName(path).constData(), &status) != 0)
        return -1;
    // The mask drops the file type: a regular file's 0100600 becomes 0600, while the set-id and
    // sticky bits stay visible.
    return int(status.st_mode & 07777);
}

// Spells a bool the way it stands in the INI file, for comparison with the reader's strings.
QString text(bool value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

} // namespace

// The tests run in one process and share the configuration folder, the prompt backend and the
// failure reporter, so what one test leaves behind can reach the next.
class TestSettings : public QObject
{
    Q_OBJECT

    QJsonObject readIni(const QString &path)
    {
        // The result has the groups under "sections", with their values as strings, and the file's
        // permissions under "mode". A failed read gives an empty object, so the caller's
        // comparison fails and the warning tells why.
        QString error;
        const QJsonObject ini = readIniIndependently(path, &error);
        if (ini.isEmpty())
            qWarning("INI reader failed: %s", qPrintable(error));
        return ini;
    }

    // Answers the boxes of saves made to fail, whichever test's event loop brings them up.
    ScriptedPrompt m_prompt;

private slots:
    // The settings' failures come up as the program shows them: through the shell's box.
    void initTestCase()
    {
        // The backend comes first, since the box installed next asks its question through it.
        CPrompt::setBackend(&m_prompt);
        settingsboxes::installSaveFailureBox();
    }
    void cleanupTestCase()
    {
        // The reporter goes before the backend, so a late failure is not led to a prompt that is
        // being taken away.
        CSaveFailureNotice::setReporter({});
        CPrompt::setBackend(nullptr);
    }

    void init()
    {
        // A settings object still alive here was left by an earlier test and would keep that
        // test's values.
        QVERIFY(CSettings::m_pSettings == nullptr);
        // The result is ignored, as the folder may not exist yet. Removing it takes away both
        // settings files, the log and any scratch folders.
        QDir(configFolder()).removeRecursively();
    }

    void freshStartGivesAbsentValuesAndWritesNothing()
    {
        {
            // The inner scope ends the object's life, so the checks after it can see that
            // destruction clears the global pointer and writes no file.
            CSettings settings;
            QCOMPARE(CSettings::m_pSettings, &settings);
            QCOMPARE(settings.settingsFile(), newFile());
            QVERIFY(settings.m_autoCheckForUpdates);
            // An absent key gives 3 here, whereas a key whose text is not a number gives 0, as a
            // later test shows. The two cases must not be merged.
            QCOMPARE(settings.m_weatherRateCode.load(), 3);
            for (int c = 0; c < CSettings::ChannelCount; ++c) {
                QCOMPARE(settings.m_sensorInfoIndex[c].load(), 0);
                for (int m = 0; m < CSettings::MeasurementCount; ++m)
                    QVERIFY2(!settings.m_measurementActive[c][m],
                        qPrintable(QStringLiteral("%1/%2").arg(c).arg(m)));
            }
            // An absent key reads as an empty language; "en" appears only when RestoreDefaults()
            // is called.
            QCOMPARE(settings.m_workbooksLanguage.value(), QString());
            // The two web roots default to https on a placeholder host.
            QCOMPARE(settings.m_accountSiteRoot.value(), QString::fromLatin1(CSettings::kDefaultAccountSiteRoot));
            QCOMPARE(settings.m_promoImageRoot.value(), QString::fromLatin1(CSettings::kDefaultPromoImageRoot));
            QVERIFY(settings.m_accountSiteRoot.value().startsWith(QLatin1String("https://")));
            QVERIFY(settings.m_promoImageRoot.value().startsWith(QLatin1String("https://")));
            QCOMPARE(settings.m_updateServerRoot.value(), QString::fromLatin1(CSettings::kDefaultUpdateServerRoot));
            QCOMPARE(QUrl(settings.m_updateServerRoot.value()).scheme(), QStringLiteral("https"));
            // The .invalid top-level domain is reserved and does not resolve, so an installation
            // without its own address contacts no real server.
            QVERIFY(QUrl(settings.m_updateServerRoot.value()).host().endsWith(QLatin1String(".invalid")));
            QCOMPARE(settings.m_downloadsPage.value(), QString::fromLatin1(CSettings::kDefaultDownloadsPage));
            QVERIFY(QUrl(settings.m_downloadsPage.value()).host().endsWith(QLatin1String(".invalid")));
            QCOMPARE(settings.m_assistantHosts.value(), QString());
            QCOMPARE(settings.m_lastPort.value(), QString());
            QCOMPARE(settings.m_lastPortType.load(), 0);
            QCOMPARE(settings.m_workbookLPL.load(), 0);
            QVERIFY(!settings.m_debugMode);
            QVERIFY(!settings.m_rawMode);
            QCOMPARE(settings.m_applicationMode.load(), 0);
            QVERIFY(settings.m_detectionAfterPause);
            QVERIFY(!settings.m_weatherRunning);
            QCOMPARE(settings.m_weatherData.load(), 0);
            // With nothing saved, the time is still a valid one, so code that computes with it
            // needs no special case at the first start.
            QVERIFY(settings.m_lastDisconnectTime.value().isValid());
            QVERIFY(!QFile::exists(newFile()));
        }
        QVERIFY(CSettings::m_pSettings == nullptr);
        // Checked again after destruction: neither loading nor letting go of the settings creates
        // the file, only a save or a migration does.
        QVERIFY(!QFile::exists(newFile()));
    }

    // Every key of the table, with its spelling and value, and nothing else; then a fresh
    // object reads the same values back.
    void saveWritesEveryKeyAndReadsBack()
    {
        {
            CSettings settings;
            // The values depend on both indexes. Channel 0 ticks measurements 0, 3, 6 and so on,
            // channel 1 ticks 2, 5, 8, so exchanged or shifted indexes would not compare equal.
            for (int c = 0; c < CSettings::ChannelCount; ++c) {
                settings.m_sensorInfoIndex[c] = 100 + c;
                for (int m = 0; m < CSettings::MeasurementCount; ++m)
                    settings.m_measurementActive[c][m] = (c + m) % 3 == 0;
            }
            settings.m_lastPort = QStringLiteral("ttyACM1");
            settings.m_lastPortType = 2;
            settings.m_autoCheckForUpdates = false;
            settings.m_workbookServer = 1;
            settings.m_workbookLastUser = QStringLiteral("teacher");
            settings.m_workbookLPH = QStringLiteral("0a1b2c3d4e5f");
            settings.m_workbookLPL = 8;
            settings.m_bluetoothAdapter = QStringLiteral("hci0");
            settings.m_weatherRateCode = 5;
            settings.m_runRateCode = 7;
            settings.m_runSamples = 101;
            settings.m_runManualSampling = true;
            // Set so that its absence from the file can be seen: RawMode is not among the expected
            // keys below.
            settings.m_rawMode = true;
            settings.m_shareEmailAddress = QStringLiteral("lab@school.example");
            settings.m_workbooksLanguage = QStringLiteral("de");
            settings.m_botUrl = QStringLiteral("https://assistant.example/page");
            settings.m_accountSiteRoot = QStringLiteral("https://accounts.example/");
            settings.m_promoImageRoot = QStringLiteral("http://127.0.0.1:8080");
            settings.m_updateServerRoot = QStringLiteral("https://update.example");
            settings.m_downloadsPage = QStringLiteral("https://www.example/downloads");
            settings.m_assistantHosts = QStringLiteral("chat.example,bot.example");
            QVERIFY(settings.SaveSettings());
        }

        const QJsonObject ini = readIni(newFile());
        QJsonObject expected;
        // Keys are listed as they are spelt in the file, WorbookServer included. Changing the
        // spelling in the settings would lose the values of files already saved.
        expected.insert(QStringLiteral("General"),
            QJsonObject {
                { QStringLiteral("Version"), QStringLiteral("1") },
                { QStringLiteral("LastPort"), QStringLiteral("ttyACM1") },
                { QStringLiteral("LastPortType"), QStringLiteral("2") },
                { QStringLiteral("AutoCheckForUpdates"), QStringLiteral("false") },
                { QStringLiteral("WorbookServer"), QStringLiteral("1") },
                { QStringLiteral("WorbookLastUser"), QStringLiteral("teacher") },
                { QStringLiteral("WorbookLPH"), QStringLiteral("0a1b2c3d4e5f") },
                { QStringLiteral("WorbookLPL"), QStringLiteral("8") },
                { QStringLiteral("BluetoothAdapter"), QStringLiteral("hci0") },
                { QStringLiteral("WeatherRateCode"), QStringLiteral("5") },
                { QStringLiteral("RunRateCode"), QStringLiteral("7") },
                { QStringLiteral("RunSamples"), QStringLiteral("101") },
                { QStringLiteral("RunManualSampling"), QStringLiteral("true") },
                { QStringLiteral("DebugMode"), QStringLiteral("false") },
                { QStringLiteral("ShareEmailAddress"), QStringLiteral("lab@school.example") },
                { QStringLiteral("WorkbooksLanguage"), QStringLiteral("de") },
                { QStringLiteral("BOT_URL"), QStringLiteral("https://assistant.example/page") },
                { QStringLiteral("AccountSiteRoot"), QStringLiteral("https://accounts.example/") },
                { QStringLiteral("PromoImageRoot"), QStringLiteral("http://127.0.0.1:8080") },
                { QStringLiteral("UpdateServerRoot"), QStringLiteral("https://update.example") },
                { QStringLiteral("DownloadsPage"), QStringLiteral("https://www.example/downloads") },
                // QSettings quotes a text with commas.
                { QStringLiteral("AssistantHosts"), QStringLiteral("\"chat.example,bot.example\"") },
            });
        // Each channel has its own group with one key for each measurement, built by the same
        // formulas as the values set above.
        for (int c = 0; c < CSettings::ChannelCount; ++c) {
            QJsonObject group { { QStringLiteral("SensorInfoIndex"), QString::number(100 + c) } };
            for (int m = 0; m < CSettings::MeasurementCount; ++m)
                group.insert(QStringLiteral("Measurement%1Active").arg(m), text((c + m) % 3 == 0));
            // The test does not set this marker; a save writes it as true, which says the ticks
            // are in the present layout.
            group.insert(QStringLiteral("OwnSubChannelSlots"), text(true));
            expected.insert(QStringLiteral("channel_%1").arg(c), group);
        }
        // The whole objects are compared, so an extra group or key fails the test just as a
        // missing one does.
        QCOMPARE(ini.value(QStringLiteral("sections")).toObject(), expected);
        QCOMPARE(ini.value(QStringLiteral("mode")).toString(), QStringLiteral("0o600"));

        // The first object is gone by now, so these values can come from nowhere but the file.
        CSettings reread;
        for (int c = 0; c < CSettings::ChannelCount; ++c) {
            QCOMPARE(reread.m_sensorInfoIndex[c].load(), 100 + c);
            for (int m = 0; m < CSettings::MeasurementCount; ++m)
                QCOMPARE(reread.m_measurementActive[c][m].load(), (c + m) % 3 == 0);
        }
        QCOMPARE(reread.m_lastPort.value(), QStringLiteral("ttyACM1"));
        QCOMPARE(reread.m_lastPortType.load(), 2);
        QVERIFY(!reread.m_autoCheckForUpdates);
        QCOMPARE(reread.m_workbookServer.load(), 1);
        QCOMPARE(reread.m_accountSiteRoot.value(), QStringLiteral("https://accounts.example/"));
        QCOMPARE(reread.m_promoImageRoot.value(), QStringLiteral("http://127.0.0.1:8080"));
        QCOMPARE(reread.m_updateServerRoot.value(), QStringLiteral("https://update.example"));
        QCOMPARE(reread.m_downloadsPage.value(), QStringLiteral("https://www.example/downloads"));
        QCOMPARE(reread.m_assistantHosts.value(), QStringLiteral("chat.example,bot.example"));
        QCOMPARE(reread.m_workbookLastUser.value(), QStringLiteral("teacher"));
        QCOMPARE(reread.m_workbookLPH.value(), QStringLiteral("0a1b2c3d4e5f"));
        QCOMPARE(reread.m_workbookLPL.load(), 8);
        QCOMPARE(reread.m_bluetoothAdapter.value(), QStringLiteral("hci0"));
        QCOMPARE(reread.m_weatherRateCode.load(), 5);
        QCOMPARE(reread.m_runRateCode.load(), 7);
        QCOMPARE(reread.m_runSamples.load(), 101);
        QVERIFY(reread.m_runManualSampling);
        QVERIFY2(!reread.m_rawMode, "raw mode is never saved");
        QCOMPARE(reread.m_shareEmailAddress.value(), QStringLiteral("lab@school.example"));
        QCOMPARE(reread.m_workbooksLanguage.value(), QStringLiteral("de"));
        QCOMPARE(reread.m_botUrl.value(), QStringLiteral("https://assistant.example/page"));
    }

    void handAddedRawModeSurvivesSavesAndVersionBecomesOne()
    {
        // Hand-written cases: raw mode, which the program does not write itself, a number that
        // cannot be read, and a list without quotes, which QSettings splits at its commas.
        QVERIFY(
            writeFileByHand(newFile(), "[General]\nRawMode=true\nLastPort=ttyUSB0\nWeatherRateCode=oops\n"
                                       "AssistantHosts=chat.example, bot.example\n"));
        CSettings settings;
        QVERIFY(settings.m_rawMode);
        // An unquoted list typed by hand reads as one comma-separated text.
        QCOMPARE(settings.m_assistantHosts.value(), QStringLiteral("chat.example,bot.example"));
        QCOMPARE(settings.m_lastPort.value(), QStringLiteral("ttyUSB0"));
        QCOMPARE(settings.m_weatherRateCode.load(), 0); // unreadable number reads as 0

        // The second save starts from what the first one wrote, so a key that survives one save
        // but is lost by the next would show.
        QVERIFY(settings.SaveSettings());
        QVERIFY(settings.SaveSettings());
        QJsonObject general = readIni(newFile())
                                  .value(QStringLiteral("sections"))
                                  .toObject()
                                  .value(QStringLiteral("General"))
                                  .toObject();
        QCOMPARE(general.value(QStringLiteral("RawMode")).toString(), QStringLiteral("true"));
        QCOMPARE(general.value(QStringLiteral("Version")).toString(), QStringLiteral("1"));

        QByteArray content = readAll(newFile());
        // The version is raised by hand and the file loaded again into the same object; the next
        // save must write 1 back and still leave RawMode alone.
        content.replace("Version=1", "Version=7");
        QVERIFY(writeFileByHand(newFile(), content));
        QVERIFY(settings.LoadSettings());
        QVERIFY(settings.m_rawMode);
        QVERIFY(settings.SaveSettings());
        general = readIni(newFile())
                      .value(QStringLiteral("sections"))
                      .toObject()
                      .value(QStringLiteral("General"))
                      .toObject();
        QCOMPARE(general.value(QStringLiteral("Version")).toString(), QStringLiteral("1"));
        QCOMPARE(general.value(QStringLiteral("RawMode")).toString(), QStringLiteral("true"));
    }

    // The relay group: defaults that send nothing, values an installation writes by hand, and
    // saves that neither add the group nor lose it.
    void mailRelayGroup()
    {
        {
            CSettings settings;
            const MailRelayConfig relay = settings.mailRelayConfig();
            QVERIFY(relay.m_host.isEmpty());
            QCOMPARE(relay.m_port, 465);
            QVERIFY(relay.m_user.isEmpty() && relay.m_key.isEmpty());
            // All three addresses are usable in form but lie in the reserved domain, so mail built
            // from the defaults cannot reach a person.
            for (const QString &address : { relay.m_supportAddress, relay.m_noReplyAddress, relay.m_sendingAddress })
                QVERIFY2(address.contains(QLatin1Char('@')) && address.endsWith(QLatin1String(".invalid")),
                    qPrintable(address));
            QVERIFY(relay.m_logoUrl.startsWith(QLatin1String("https://")));
            QVERIFY(relay.m_logoUrl.endsWith(QLatin1String("/home/img/logo_zephalon_stc.png")));
            QVERIFY(settings.SaveSettings());
            // A save with the defaults in use must not write the group, or later changes to the
            // defaults would be hidden by the saved copies.
            QVERIFY(!readIni(newFile()).value(QStringLiteral("sections")).toObject().contains(QStringLiteral("MailRelay")));
        }
        QVERIFY(writeFileByHand(newFile(),
            "[MailRelay]\nHost=smtp.example.invalid\nPort=2465\nUser=abcdef\nKey=k.e.y\n"
            "SupportAddress=help@example.invalid\nLogoUrl=https://example.invalid/logo.png\n"));
        CSettings settings;
        // The save comes before the group is read, so the values below show that they outlive a
        // save which does not write them.
        QVERIFY(settings.SaveSettings());
        const MailRelayConfig relay = settings.mailRelayConfig();
        QCOMPARE(relay.m_host, QStringLiteral("smtp.example.invalid"));
        QCOMPARE(relay.m_port, 2465);
        QCOMPARE(relay.m_user, QStringLiteral("abcdef"));
        QCOMPARE(relay.m_key, QStringLiteral("k.e.y"));
        QCOMPARE(relay.m_supportAddress, QStringLiteral("help@example.invalid"));
        // NoReplyAddress is left out of the file on purpose; a second settings object reading the
        // same file gives the default to compare with.
        QCOMPARE(relay.m_noReplyAddress, CSettings().mailRelayConfig().m_noReplyAddress);
        QCOMPARE(relay.m_logoUrl, QStringLiteral("https://example.invalid/logo.png"));
        const QJsonObject group
            = readIni(newFile()).value(QStringLiteral("sections")).toObject().value(QStringLiteral("MailRelay")).toObject();
        // QJsonObject returns its keys in sorted order, hence the alphabetical list.
        // NoReplyAddress is not in it: a default that was used is not written into the group.
        QCOMPARE(group.keys(), QStringList({ "Host", "Key", "LogoUrl", "Port", "SupportAddress", "User" }));
    }

    void migrationMovesTheOlderFile()
    {
        // A distinct text that cannot occur in the log by chance, so finding it there means the
        // credential was written.
        const QByteArray secret = "9f5ba20053f3e4cffb35eb4710a66388";
        QVERIFY(writeFileByHand(oldFile(),
            "[General]\nLastPort=ttyOLD\nWeatherRateCode=7\nRawMode=true\nDebugMode=true\n"
            "WorbookLPH="
                + secret + "\n[channel_2]\nSensorInfoIndex=42\nMeasurement3Active=true\n"));
        // Both files exist and disagree. The older file wins for the keys of the settings table,
        // while a key outside the table, Extra, stays in the new file.
        QVERIFY(writeFileByHand(newFile(),
            "[General]\nLastPort=ttyNEW\nWeatherRateCode=5\nBOT_URL=https://new.example\nExtra=kept\n"));

        CSettings settings;
        // The migration runs within the constructor, so the older file is gone before any explicit
        // save.
        QVERIFY(!QFile::exists(oldFile()));
        QCOMPARE(settings.m_lastPort.value(), QStringLiteral("ttyOLD"));
        QCOMPARE(settings.m_weatherRateCode.load(), 7);
        QCOMPARE(settings.m_sensorInfoIndex[2].load(), 42);
        QVERIFY(settings.m_measurementActive[2][3]);
        QVERIFY(!settings.m_measurementActive[2][0]);
        // The older file has no BOT_URL, so the value is empty and the new file's own address is
        // not kept: the older file replaces the known keys as a set, also where it lacks one.
        QCOMPARE(settings.m_botUrl.value(), QString());
        QVERIFY2(!settings.m_rawMode, "raw mode is not carried over");
        QVERIFY(settings.m_debugMode);

        const QJsonObject ini = readIni(newFile());
        const QJsonObject general
            = ini.value(QStringLiteral("sections")).toObject().value(QStringLiteral("General")).toObject();
        QCOMPARE(general.value(QStringLiteral("LastPort")).toString(), QStringLiteral("ttyOLD"));
        QCOMPARE(general.value(QStringLiteral("WeatherRateCode")).toString(), QStringLiteral("7"));
        QCOMPARE(general.value(QStringLiteral("BOT_URL")).toString(), QString());
        QCOMPARE(general.value(QStringLiteral("Extra")).toString(), QStringLiteral("kept"));
        // The new file had no RawMode either, so the key could have come only from the older file.
        QVERIFY(!general.contains(QStringLiteral("RawMode")));
        QCOMPARE(ini.value(QStringLiteral("mode")).toString(), QStringLiteral("0o600"));

        // Debug mode is on, so the migration left a trace; the credential is not in it.
        QVERIFY(settings.SaveSettings());
        const QByteArray log = readAll(logFile());
        QVERIFY(log.contains("Settings:"));
        QVERIFY(!log.contains(secret));
    }

    void migrationKeepsTheOlderFileWhenTheNewOneCannotBeWritten()
    {
        const QByteArray secret = "5ecd383164ed26566749e0da7ad133d0";
        const QByteArray old = "[General]\nLastPort=ttyOLD\nDebugMode=true\nWorbookLPH=" + secret + "\n";
        QVERIFY(writeFileByHand(oldFile(), old));
        // A folder of that name defeats the write even for root, which permission bits would not
        // stop.
        QVERIFY(QDir().mkpath(newFile())); // a folder where the new file should go

        // Drops requests from earlier tests, so that the count below starts at zero.
        m_prompt.reset();
        {
            CSettings settings;
            QCOMPARE(readAll(oldFile()), old);
            // The constructor's migration has failed once already; this explicit save is a second
            // failure before the event loop has run.
            QVERIFY(!settings.SaveSettings());
            // Told once, from the migration, and with where.
            QTRY_COMPARE(m_prompt.m_requests.size(), 1);
            QVERIFY(!settings.SaveSettings());
            // Gives a second notice the chance to arrive; counting without this would pass even if
            // one were waiting.
            QCoreApplication::processEvents();
            QCOMPARE(m_prompt.m_requests.size(), 1);
            QVERIFY2(m_prompt.texts()[0].contains(QDir::toNativeSeparators(configFolder())),
                qPrintable(m_prompt.texts()[0]));
        }
        QCOMPARE(readAll(oldFile()), old);
        const QByteArray log = readAll(logFile());
        // DebugMode=true in the older file turns the trace on, so the failure is logged even
        // though nothing could be moved.
        QVERIFY(log.contains("could not"));
        QVERIFY(!log.contains(secret));
    }

    // The disk fills while the last block of the new file is written out, which QSettings does
    // without looking at the result: a save says it failed and the file keeps its bytes; a
    // migration keeps the older file.
    void fullDiskKeepsTheSettings_data()
    {
        QTest::addColumn<bool>("migration");
        QTest::newRow("save") << false;
        QTest::newRow("migration") << true;
    }
    void fullDiskKeepsTheSettings()
    {
        QFETCH(bool, migration);
        // The file whose bytes must outlive the failure: the source of a migration, or the current
        // file of a plain save.
        const QString kept = migration ? oldFile() : newFile();
        const QByteArray old = "[General]\nLastPort=ttyOLD\nWeatherRateCode=7\nExtra=kept\n";
        // The same settings written where there is room give the size to cut at.
        QVERIFY(writeFileByHand(kept, old));
        // The first pass runs with room and measures the finished file. The second pass repeats it
        // with a limit one byte lower, so it fails at the very end of the write.
        qint64 size = 0;
        {
            // A migration writes as the settings are made.
            CSettings settings;
            if (!migration) {
                settings.m_shareEmailAddress = QStringLiteral("teacher@school.org");
                QVERIFY(settings.SaveSettings());
            }
            size = QFileInfo(newFile()).size();
        }
        // The measured file must be larger than the hand-written one, which shows that the first
        // pass really wrote and did not just leave the old bytes.
        QVERIFY(size > old.size());
        QVERIFY(QFile::remove(newFile()));
        // Restores the starting state: the measuring pass has removed the older file in a
        // migration and rewritten the file in a save.
        QVERIFY(writeFileByHand(kept, old));

        {
            // Declared before the limit and so destroyed after it. The object is constructed
            // below, under the limit, because a migration writes in the constructor.
            std::unique_ptr<CSettings> settings;
            quvarin::test::FileSizeLimit disk(rlim_t(size - 1));
            QVERIFY(disk.isActive());
            settings = std::make_unique<CSettings>();
            if (!migration) {
                settings->m_shareEmailAddress = QStringLiteral("teacher@school.org");
                QVERIFY(!settings->SaveSettings());
            }
        }
        QCOMPARE(readAll(kept), old);
        const QStringList expected = migration ? QStringList { "SV4Settings.ini", "SV4Settings.qsf" }
                                               : QStringList { "SV4Settings.qsf" };
        // The filter keeps names that contain SV4, hidden scratch folders included, and drops the
        // log, so a scratch folder left by the failed write would show.
        QCOMPARE(QDir(configFolder())
                     .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot)
                     .filter("SV4"),
            expected);
    }

    // Settings are saved from many places, on several threads, most of which look at no result:
    // a folder that does not take the file is told once, on the GUI thread from its event loop
    // (never inside a save, whose lock may be held), naming the reason and the folder and
    // claiming nothing was kept, until a save succeeds again. The settings only report it to the
    // reporter installed; the shell's brings a warning box.
    void failedSaveIsToldOnce_data()
    {
        QTest::addColumn<int>("error");
        QTest::addColumn<QString>("reason");
        QTest::addColumn<bool>("shellBox");
        QTest::newRow("network quota, reporter") << EDQUOT << "Disk quota exceeded" << false;
        QTest::newRow("network quota, shell's box") << EDQUOT << "Disk quota exceeded" << true;
        QTest::newRow("stick pulled, reporter") << EIO << "Input/output error" << false;
        QTest::newRow("stick pulled, shell's box") << EIO << "Input/output error" << true;
    }
    void failedSaveIsToldOnce()
    {
        QFETCH(int, error);
        QFETCH(QString, reason);
        QFETCH(bool, shellBox);
        QThread *const guiThread = QThread::currentThread();
        bool onGuiThread = true;
        bool insideASave = false;
        bool toldInsideASave = false;
        // Called at the moment a failure is told. The flags accumulate, so one call on the wrong
        // thread or within a save stays recorded whatever follows.
        const auto whenTold = [&]() {
            onGuiThread = onGuiThread && QThread::currentThread() == guiThread;
            toldInsideASave = toldInsideASave || insideASave;
        };
        RecordingPrompt prompt;
        // The local prompt stays installed in the reporter rows too, so a box raised by the
        // settings themselves would be recorded.
        CPrompt *const previousPrompt = CPrompt::setBackend(&prompt);
        prompt.m_onAsk = whenTold;
        QStringList reported;
        if (shellBox) {
            settingsboxes::installSaveFailureBox();
        } else {
            CSaveFailureNotice::setReporter([&](const QString &text) {
                whenTold();
                reported << text;
            });
        }
        // Runs on every way out, a failed check included. It is declared after the prompt and the
        // list it protects, so the global hooks stop pointing to them before they are destroyed.
        auto restore = qScopeGuard([&]() {
            settingsboxes::installSaveFailureBox();
            CPrompt::setBackend(previousPrompt);
        });
        // Gives both kinds of rows one list of texts, so the checks below need not know which way
        // the failure came.
        const auto told = [&]() { return shellBox ? prompt.texts() : reported; };
        // Several rounds, since handling one event may post another. It is used where no further
        // notice is expected and waiting for a count would prove nothing.
        const auto settle = []() {
            for (int i = 0; i < 5; ++i)
                QCoreApplication::processEvents();
        };

        CSettings settings;
        // Marks the time spent inside SaveSettings() on this thread, so that whenTold can
        // recognise a notice given directly from a save.
        const auto save = [&]() {
            insideASave = true;
            const bool saved = settings.SaveSettings();
            insideASave = false;
            return saved;
        };
        settings.m_lastPort = QStringLiteral("ttyACM0");
        QVERIFY(save());
        // The bytes of the last good save, holding ttyACM0; the failing saves below must leave
        // exactly these.
        const QByteArray saved = readAll(newFile());
        {
            // A good save before the word is passed on drops it: the file holds everything again.
            FailingSync disk(configFolder(), error);
            QVERIFY(!save());
        }
        // No event loop has run since the failure, so the notice is still waiting when this save
        // succeeds.
        QVERIFY(save());
        settle();
        QVERIFY(told().isEmpty());

        {
            FailingSync disk(configFolder(), error);
            // A changed value makes the new content differ from the saved bytes, so a write that
            // got through in spite of the fault would be seen.
            settings.m_lastPort = QStringLiteral("ttyACM1");
            QVERIFY(!save());
            bool savedOnThread = true;
            // The thread is joined at once, so the saves do not overlap. What is tested is that a
            // failure on another thread is still told on the GUI thread.
            std::thread logger([&]() { savedOnThread = settings.SaveSettings(); });
            logger.join();
            QVERIFY(!savedOnThread);
            QTRY_COMPARE(told().size(), 1);
            // A third failure, after the notice has been given: it must stay silent, as no save
            // has succeeded in between.
            QVERIFY(!save());
            settle();
        }
        QCOMPARE(told().size(), 1);
        QVERIFY(onGuiThread);
        QVERIFY(!toldInsideASave);
        if (shellBox)
            QCOMPARE(prompt.m_requests.at(0).kind, CPrompt::Warning);
        else
            QVERIFY(prompt.m_requests.isEmpty()); // the settings show nothing themselves
        const QString text = told().at(0);
        QVERIFY2(text.contains(QStringLiteral("could not")), qPrintable(text));
        QVERIFY2(text.contains(reason), qPrintable(text));
        QVERIFY2(text.contains(QDir::toNativeSeparators(configFolder())), qPrintable(text));
        // The full stop in "saved." matters: it catches a sentence ending in a claim of success
        // but lets the word pass elsewhere, as in a text saying that something could not be saved
        // in a folder.
        for (const char *claim : { "saved.", "kept", "stored" })
            QVERIFY2(!text.contains(QLatin1String(claim)), qPrintable(text));
        QCOMPARE(readAll(newFile()), saved);

        // Told again once a save has succeeded in between.
        QVERIFY(save());
        {
            FailingSync disk(configFolder(), error);
            QVERIFY(!save());
            QTRY_COMPARE(told().size(), 2);
        }
        // The second notice has the same words, as the error and the folder are the same.
        QCOMPARE(told().at(1), text);
    }

    // At start-up the settings are saved before the main window, which brings the reporter,
    // exists: such a failure waits for the reporter and is told once it is installed, once; a
    // save that succeeds in between makes it untrue, and it is not told.
    void failedSaveBeforeTheReporterIsToldWhenItComes()
    {
        // An empty reporter stands for the time before the main window exists; failures must then
        // be held back and not dropped.
        CSaveFailureNotice::setReporter({});
        QStringList reported;
        const auto recording = [&reported](const QString &text) { reported << text; };
        auto restore = qScopeGuard([]() { settingsboxes::installSaveFailureBox(); });
        const auto settle = []() {
            for (int i = 0; i < 5; ++i)
                QCoreApplication::processEvents();
        };

        CSettings settings;
        // A good save first: an earlier test's failure was told already.
        QVERIFY(settings.SaveSettings());
        {
            FailingSync disk(configFolder(), EIO);
            QVERIFY(!settings.SaveSettings());
            QVERIFY(!settings.SaveSettings());
        }
        // The event loop runs with no reporter installed. The pending failure must survive this
        // and not count as told.
        settle();
        CSaveFailureNotice::setReporter(recording);
        // Two saves failed, yet one text arrives: repeated failures are joined while they wait as
        // well.
        QTRY_COMPARE(reported.size(), 1);
        QVERIFY2(reported.at(0).contains(QStringLiteral("Input/output error")), qPrintable(reported.at(0)));
        QVERIFY2(reported.at(0).contains(QDir::toNativeSeparators(configFolder())),
            qPrintable(reported.at(0)));
        // Reinstalled (the shell's next main window): nothing is told twice.
        CSaveFailureNotice::setReporter(recording);
        settle();
        QCOMPARE(reported.size(), 1);

        CSaveFailureNotice::setReporter({});
        QVERIFY(settings.SaveSettings());
        {
            FailingSync disk(configFolder(), EIO);
            QVERIFY(!settings.SaveSettings());
        }
        // This success is outside the fault's scope and cancels the failure before a reporter is
        // there to hear of it.
        QVERIFY(settings.SaveSettings());
        settle();
        CSaveFailureNotice::setReporter(recording);
        settle();
        // Still the one text from the first half, so the cancelled failure was not passed on by
        // the new reporter.
        QCOMPARE(reported.size(), 1);
    }

    // A save ended with the process leaves its scratch folder, a full copy of the file with the
    // login digest; the next start removes exactly those, never what a link points to.
    void leftScratchFoldersAreRemovedAtStart()
    {
        const QString secret = QStringLiteral("9f5ba20053f3e4cffb35eb4710a66388");
        const QDir folder(configFolder());
        // The form that is removed: a leading dot, the settings file's name, a hyphen and six
        // letters.
        QVERIFY(folder.mkpath(QStringLiteral(".SV4Settings.qsf-AbxdEf")));
        QVERIFY(writeAll(folder.filePath(QStringLiteral(".SV4Settings.qsf-AbxdEf/draft.ini")),
            "[General]\nWorbookLPH=" + secret.toLatin1() + "\n"));
        QTemporaryDir outside;
        QVERIFY(writeAll(outside.filePath(QStringLiteral("keep.txt")), "not ours"));
        // A link inside a scratch folder goes with it; what it points to stays.
        QVERIFY(
            QFile::link(outside.path(), folder.filePath(QStringLiteral(".SV4Settings.qsf-AbxdEf/outside"))));
        // Each name misses the form in one way: three letters, a digit among the six, seven
        // letters, the older file's suffix, another base name, and no leading dot.
        const QStringList notOurs { QStringLiteral(".SV4Settings.qsf-Abc"),
            QStringLiteral(".SV4Settings.qsf-Ab3dEf"), QStringLiteral(".SV4Settings.qsf-AbCdEfG"),
            QStringLiteral(".SV4Settings.ini-AbCdEf"), QStringLiteral(".notes.qsf-AbCdEf"),
            QStringLiteral("SV4Settings.qsf-AbCdEf") };
        for (const QString &name : notOurs)
            QVERIFY(folder.mkpath(name));
        // The name fits but it is a plain file, and the one after it is a link to a folder.
        // Neither is a scratch folder, so both must stay.
        QVERIFY(writeAll(folder.filePath(QStringLiteral(".SV4Settings.qsf-Zyxwvu")), "a file"));
        QVERIFY(QFile::link(outside.path(), folder.filePath(QStringLiteral(".SV4Settings.qsf-Linked"))));

        // The clean-up happens while the settings are constructed; no save is needed for it.
        CSettings settings;
        QStringList expected = notOurs;
        expected << QStringLiteral(".SV4Settings.qsf-Zyxwvu") << QStringLiteral(".SV4Settings.qsf-Linked");
        expected.sort();
        // QDir::System also lists links whose target is gone, so a link left behind would be seen
        // even if the clean-up had removed what it points to.
        QStringList left
            = QDir(configFolder())
                  .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
        // The log may or may not have been written; taking it out of the list makes both cases
        // equal.
        left.removeAll(QStringLiteral("log_file.txt"));
        // Both lists are sorted by the same string order, since the order QDir gives need not
        // match it.
        left.sort();
        QCOMPARE(left, expected);
        // Both links lead to this folder, so a clean-up that followed either of them would have
        // deleted this file.
        QCOMPARE(readAll(outside.filePath(QStringLiteral("keep.txt"))), QByteArray("not ours"));
        QVERIFY(QFileInfo(folder.filePath(QStringLiteral(".SV4Settings.qsf-Linked"))).isSymLink());
    }

    // In a folder others may write, a folder another account made under a scratch folder's name
    // stays with what it holds.
    void scratchFolderOfAnotherAccountStays()
    {
        // Giving a folder to another user needs root. Root could also delete it freely, so what
        // keeps it here is the settings' own check and not the file system.
        if (::geteuid() != 0)
            QSKIP("Another account's folder is made only where the test runs as root.");
        const QDir folder(configFolder());
        const QString planted = folder.filePath(QStringLiteral(".SV4Settings.qsf-PlAnTd"));
        QVERIFY(folder.mkpath(planted));
        QVERIFY(writeAll(planted + QStringLiteral("/work.txt"), "another account's work"));
        // Only the folder changes hands and the file in it stays root's. The name fits the removed
        // form, so the owner of the folder is what tells it apart.
        QVERIFY(::chown(QFile::encodeName(planted).constData(), 4242, 4242) == 0);

        CSettings settings;
        QCOMPARE(readAll(planted + QStringLiteral("/work.txt")), QByteArray("another account's work"));
    }

    void fileIsOwnerOnlyAfterEverySave()
    {
        QVERIFY(writeFileByHand(newFile(), "[General]\nLastPort=ttyUSB0\n"));
        QVERIFY(QFile::setPermissions(newFile(),
            QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup
                | QFileDevice::ReadOther));
        CSettings settings;
        // Loading already narrows the file before the first round. In the second the mode was
        // widened after the load, so 0600 can come only from the save.
        for (int round = 0; round < 2; ++round) {
            QVERIFY(settings.SaveSettings());
            QCOMPARE(readIni(newFile()).value(QStringLiteral("mode")).toString(), QStringLiteral("0o600"));
            QVERIFY(QFile::setPermissions(newFile(),
                QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadOther
                    | QFileDevice::WriteOther));
        }
    }

    // A file left readable by others is made owner-only as soon as it is read, before any save.
    void loadMakesTheFileOwnerOnly()
    {
        QVERIFY(writeFileByHand(newFile(), "[General]\nLastPort=ttyUSB3\n[MailRelay]\nKey=relay-key\n"));
        // The mode is set explicitly, so the test does not depend on the process's umask.
        QCOMPARE(::chmod(QFile::encodeName(newFile()).constData(), 0644), 0);
        CSettings settings;
        QCOMPARE(settings.m_lastPort.value(), QStringLiteral("ttyUSB3"));
        QCOMPARE(fileMode(newFile()), 0600);
        // Widened once more for a reload by the living object, so the narrowing is not tied to the
        // constructor.
        QCOMPARE(::chmod(QFile::encodeName(newFile()).constData(), 0666), 0);
        QVERIFY(settings.LoadSettings());
        QCOMPARE(fileMode(newFile()), 0600);
        // Changing the mode must not cost the content: the key is still read after the second
        // load.
        QCOMPARE(settings.mailRelayConfig().m_key, QStringLiteral("relay-key"));
    }

    void weatherModeOnlyInModeThree_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("weather");
        QTest::newRow("none") << 0 << false;
        QTest::newRow("lab") << 1 << false;
        QTest::newRow("workbooks") << 2 << false;
        QTest::newRow("weather station") << 3 << true;
        QTest::newRow("research") << 4 << false;
    }

    void weatherModeOnlyInModeThree()
    {
        QFETCH(int, mode);
        QFETCH(bool, weather);
        // Held by a pointer so that it can be destroyed in the middle of the test.
        auto settings = std::make_unique<CSettings>();
        settings->m_applicationMode = mode;
        QCOMPARE(CSettings::weatherMode(), weather);
        settings.reset();
        // The static call has to cope with no settings object and give false, also in the row
        // where it was true a moment before.
        QVERIFY(!CSettings::weatherMode());
    }

    // Defaults differ from absent keys; the channel helpers ignore channels out of range.
    // Each sub-channel of a compound sensor keeps its ticks in its own slots; the earlier program
    // kept them all in the first ones. A file this program saved before it wrote the marker holds
    // its own keys, and is in the present layout: read as the earlier one, a colour unticked would
    // come back ticked. The earlier program's file, with none of them, is in the earlier layout.
    void subChannelLayoutIsToldByTheFile_data()
    {
        QTest::addColumn<QByteArray>("general");
        QTest::addColumn<QByteArray>("marker");
        QTest::addColumn<bool>("ticks");
        QTest::addColumn<bool>("ownSlots");
        QTest::newRow("the earlier program's file") << QByteArray() << QByteArray() << true << false;
        QTest::newRow("this program's, before the marker")
            << QByteArray("AccountSiteRoot=https://a.example/\nAssistantHosts=\n") << QByteArray() << true
            << true;
        // The marker outweighs the evidence of the keys: DownloadsPage alone would mean the
        // present layout, but false in the channel's group makes it the earlier one.
        QTest::newRow("this program's, the marker saying earlier")
            << QByteArray("DownloadsPage=https://d.example/\n") << QByteArray("OwnSubChannelSlots=false\n")
            << true << false;
        QTest::newRow("the earlier program's, the marker written since")
            << QByteArray() << QByteArray("OwnSubChannelSlots=true\n") << true << true;
        // With no ticks there is nothing to keep in the earlier places, so the channel starts in
        // the present layout.
        QTest::newRow("no ticks saved") << QByteArray() << QByteArray() << false << true;
    }
    void subChannelLayoutIsToldByTheFile()
    {
        QFETCH(QByteArray, general);
        QFETCH(QByteArray, marker);
        QFETCH(bool, ticks);
        QFETCH(bool, ownSlots);
        QByteArray channel = "SensorInfoIndex=228\n";
        // With ticks false the loop writes no key. Otherwise multiples of five are true except 5
        // itself, so 0, 10 and 15 are ticked and 5 is the colour that was unticked.
        for (int m = 0; ticks && m < CSettings::MeasurementCount; ++m)
            channel += "Measurement" + QByteArray::number(m)
                + "Active=" + (m % 5 == 0 && m != 5 ? "true" : "false") + "\n";
        // The order matters in INI text: the general keys must stand before the channel's heading,
        // and the marker after it to belong to channel_2.
        QVERIFY(writeFileByHand(newFile(),
            "[General]\nLastPort=ttyUSB0\nWeatherRateCode=3\n" + general + "[channel_2]\n" + channel
                + marker));
        CSettings settings;
        QCOMPARE(bool(settings.m_ownSubChannelSlots[2]), ownSlots);
        // Slot 5 must stay unticked in each row. Slot 10 was written as true, so it follows
        // whether ticks were saved at all.
        QCOMPARE(bool(settings.m_measurementActive[2][5]), false);
        QCOMPARE(bool(settings.m_measurementActive[2][10]), ticks);
    }

    void defaultsAndChannelHelpers()
    {
        CSettings settings;
        // The defaults tick the first measurement of a channel and leave the next one off.
        settings.RestoreDefaults();
        QCOMPARE(settings.m_workbooksLanguage.value(), QStringLiteral("en"));
        QVERIFY(settings.m_measurementActive[5][0]);
        QVERIFY(!settings.m_measurementActive[5][1]);

        settings.ClearChannels();
        settings.m_sensorInfoIndex[13] = 9;
        QVERIFY(!settings.m_measurementActive[5][0]);
        // 13 and 19 are the highest valid channel and measurement, so this call must take effect,
        // unlike those with 14 and 20 below.
        settings.SetMeasurementActive(13, 19, true);
        QVERIFY(settings.m_measurementActive[13][19]);
        // Restoring one channel sets its first tick, clears the others and puts the sensor index,
        // 9 before, back to 0.
        settings.RestoreChannelDefaults(13);
        QVERIFY(settings.m_measurementActive[13][0]);
        QVERIFY(!settings.m_measurementActive[13][19]);
        QCOMPARE(settings.m_sensorInfoIndex[13].load(), 0);

        // These calls each have an index just outside its range: 14 and -1 for the channel, 20 for
        // the measurement. They must return without writing, since the arrays have no such
        // elements.
        settings.SetMeasurementActive(14, 0, true);
        settings.SetMeasurementActive(0, 20, true);
        settings.SetMeasurementActive(-1, 0, true);
        settings.RestoreChannelDefaults(14);
        settings.RestoreChannelDefaults(-1);
        // ClearChannels() left this off, and the ignored calls, two of them at the edge of channel
        // 0, must not have turned it on.
        QVERIFY(!settings.m_measurementActive[0][0]);
    }
};

QUVARIN_TEST_MAIN(TestSettings)
#include "tst_settings.moc"
