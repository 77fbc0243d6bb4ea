// The plan and share pages' own rules for the texts they store: variables and materials JSON,
// the typed exact time and the exact-time option of a stored duration.
#include "testmain.h"

#include "app/settings.h"
#include "research/researchprojectwindow.h"

#include <QJSValue>
#include <QJsonDocument>
#include <QQuickItem>
#include <QQuickWindow>

#include <memory>

// Calls the JavaScript functions of the QML pages directly by name and compares what they return.
// One window serves all the tests, because the functions called take their input as arguments and
// hand back a result.
class TestResearchPageRules : public QObject
{
    Q_OBJECT

    std::unique_ptr<CSettings> m_settings;
    // Declared after the settings, so it is destroyed before them even when cleanupTestCase() does
    // not run.
    std::unique_ptr<CResearchWindow> m_window;

    // Returns null until the page exists, which is why initTestCase() waits for both pages before
    // a test may use this.
    QQuickItem *page(const char *name) const { return m_window->findItem(QString::fromLatin1(name)); }

    // A QML function can return an array or object wrapped in a QJSValue. Unwrapping it here lets
    // the tests use toList(), toMap() and QJsonDocument on plain variants.
    static QVariant plain(const QVariant &value)
    {
        return value.userType() == qMetaTypeId<QJSValue>() ? value.value<QJSValue>().toVariant() : value;
    }
    // Functions declared in QML take and return QVariant, and invokeMethod() needs the exact
    // number of arguments. An invalid b therefore selects the form with one argument; a second
    // argument of 0 is a valid variant and is passed on.
    QVariant call(const char *pageName, const char *function, const QVariant &a, const QVariant &b = QVariant())
    {
        QVariant result;
        const bool called = b.isValid()
            ? QMetaObject::invokeMethod(page(pageName), function, Q_RETURN_ARG(QVariant, result), Q_ARG(QVariant, a),
                Q_ARG(QVariant, b))
            : QMetaObject::invokeMethod(page(pageName), function, Q_RETURN_ARG(QVariant, result), Q_ARG(QVariant, a));
        // A missing page function yields this marker instead of an empty value, so a test that
        // expects empty text cannot pass by accident.
        if (!called)
            return QStringLiteral("<call failed>");
        return plain(result);
    }
    // Builds a row with the keys the plan page uses. The way and the explanations matter for
    // dependent variables (type 1); for type 0 the tests leave them empty.
    static QVariantMap row(const QString &variable, const QString &way = QString(),
        const QStringList &explanations = QStringList())
    {
        return { { "variable", variable }, { "way", way }, { "explanations", explanations } };
    }

private slots:
    void initTestCase()
    {
        // The backend must be chosen before the first Quick window is created. Software rendering
        // lets the test run without a graphics card.
        QQuickWindow::setSceneGraphBackend(QSGRendererInterface::Software);
        m_settings = std::make_unique<CSettings>();
        m_window = std::make_unique<CResearchWindow>();
        m_window->resize(1600, 1000);
        m_window->show();
        // The plan and share pages belong to the form, so it has to be shown before they can be
        // found.
        m_window->rootItem()->setProperty("showResearchForm", true);
        QTRY_VERIFY_WITH_TIMEOUT(page("researchPlanPage") && page("researchSharePage"), 20000);
    }
    void cleanupTestCase()
    {
        // The window goes first, while the settings it was built on still exist.
        m_window.reset();
        m_settings.reset();
    }

    void variablesWritten()
    {
        const QString way = m_window->workbookMeasurementNames().value(0);
        const int id = m_window->workbookMeasurementIdForDisplayName(way);
        // An unknown name gives 0 as well, so a real id must differ from it for the expected texts
        // below to tell the two cases apart.
        QVERIFY(id != 0);
        // Rows of type 0 are trimmed and blank ones are dropped, so two rows become one object
        // without a measurement or explanation.
        QCOMPARE(call("researchPlanPage", "variablesJsonFromRows",
                     QVariantList { row(QStringLiteral(" Light ")), row(QStringLiteral("  ")) }, 0)
                     .toString(),
            QStringLiteral("[{\"type\":0,\"variable\":\"Light\",\"measurementId\":0,\"explanation\":null}]"));
        // A dependent row is written once for each explanation that is not blank. Height has two
        // and makes two objects with the same id, the blank row makes none, and Mass, with an
        // unknown way and no explanation, makes one with id 0 and null.
        QCOMPARE(call("researchPlanPage", "variablesJsonFromRows",
                     QVariantList { row(QStringLiteral("Height"), way, { QStringLiteral(" daily "), QString(),
                                                                    QStringLiteral("at noon") }),
                         row(QString()), row(QStringLiteral("Mass"), QStringLiteral("no such way")) },
                     1)
                     .toString(),
            QStringLiteral("[{\"type\":1,\"variable\":\"Height\",\"measurementId\":%1,\"explanation\":\"daily\"},"
                           "{\"type\":1,\"variable\":\"Height\",\"measurementId\":%1,\"explanation\":\"at noon\"},"
                           "{\"type\":1,\"variable\":\"Mass\",\"measurementId\":0,\"explanation\":null}]")
                .arg(id));
    }

    // Text that is empty or cannot be parsed gives a single blank row with just the variable key.
    // An empty array read as type 1 gives a blank row with all four keys of a dependent variable.
    void variablesRead_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("rows"); // the rows as compact JSON, keys sorted
        QTest::newRow("empty") << "" << 0 << "[{\"variable\":\"\"}]";
        QTest::newRow("broken") << "[{" << 2 << "[{\"variable\":\"\"}]";
        QTest::newRow("empty array") << "[]" << 1
                                     << "[{\"explanations\":[],\"measurementId\":0,\"variable\":\"\",\"way\":\"\"}]";
        // The Water object belongs to type 2 and is skipped. An object without a type counts as
        // type 0, and one without a variable still becomes a blank row.
        QTest::newRow("other type skipped")
            << "[{\"type\":2,\"variable\":\"Water\"},{\"variable\":\"Light\"},{\"type\":0}]" << 0
            << "[{\"variable\":\"Light\"},{\"variable\":\"\"}]";
        // Reading undoes the split made on writing: objects with the same variable join the first
        // row of that name, even with Mass between them. Their explanations are trimmed, and null
        // or blank ones add nothing, so Height ends up with a and b.
        QTest::newRow("dependent rows merged")
            << "[{\"type\":1,\"variable\":\"Height\",\"measurementId\":0,\"explanation\":\"a\"},"
               "{\"type\":1,\"variable\":\"Mass\",\"measurementId\":0,\"explanation\":null},"
               "{\"type\":1,\"variable\":\"Height\",\"measurementId\":0,\"explanation\":\" b \"},"
               "{\"type\":1,\"variable\":\"Height\",\"measurementId\":0,\"explanation\":\"  \"}]"
            << 1
            << "[{\"explanations\":[\"a\",\"b\"],\"measurementId\":0,\"variable\":\"Height\",\"way\":\"\"},"
               "{\"explanations\":[],\"measurementId\":0,\"variable\":\"Mass\",\"way\":\"\"}]";
    }
    void variablesRead()
    {
        QFETCH(QString, text);
        QFETCH(int, type);
        QFETCH(QString, rows);
        const QVariant read = call("researchPlanPage", "variableRowsFromJson", text, type);
        // Passing through QJsonDocument sorts the keys, so the comparison does not depend on the
        // order in which the page sets them.
        QCOMPARE(QString::fromUtf8(QJsonDocument::fromVariant(read).toJson(QJsonDocument::Compact)), rows);
    }

    // The JSON holds just the measurement id, so the name has to survive the way to an id and
    // back. A name from further down the list is used, so that a lookup stuck on the first entry
    // would show.
    void dependentWayShownByName()
    {
        const QString way = m_window->workbookMeasurementNames().value(3);
        const QString json = call("researchPlanPage", "variablesJsonFromRows",
            QVariantList { row(QStringLiteral("T"), way, { QStringLiteral("x") }) }, 1)
                                 .toString();
        const QVariantList rows = call("researchPlanPage", "variableRowsFromJson", json, 1).toList();
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows[0].toMap().value("way").toString(), way);
    }

    void exactTimeTyped_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("shown");
        // Digits are taken in pairs, at most eight of them: 12, 34, 56 and 78. Each pair is held
        // to its own limit, so 34 hours become 23 and 78 seconds become 59; the ninth digit is
        // dropped.
        QTest::newRow("eight digits limited") << "123456789" << "12:23:56:59";
        QTest::newRow("one digit") << "9" << "9";
        // The limit applies while a group is half typed: no valid hour starts with 3, so the digit
        // becomes 2. The minutes row does the same with 7 and 5.
        QTest::newRow("hours digit above 2") << "013" << "01:2";
        QTest::newRow("minutes digit above 5") << "01027" << "01:02:5";
        QTest::newRow("letters dropped") << "1a2b" << "12";
        // The digits 00073 are grouped again into the same text; the unfinished last group gets no
        // zero.
        QTest::newRow("small value padded") << "00:07:3" << "00:07:3";
        QTest::newRow("empty") << "" << "";
    }
    void exactTimeTyped()
    {
        QFETCH(QString, typed);
        QFETCH(QString, shown);
        QCOMPARE(call("researchPlanPage", "exactTimeTyped", typed).toString(), shown);
    }

    // An empty text or up to four groups of digits turn the option on, whether or not the groups
    // are complete. A fifth group or words turn it off, so such a text is treated as free text.
    void exactTimeOptionOfAStoredDuration_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<bool>("on");
        QTest::newRow("empty") << "" << true;
        QTest::newRow("exact") << "01:12:00:00" << true;
        QTest::newRow("one group") << "2" << true;
        QTest::newRow("two groups") << "1:30" << true;
        QTest::newRow("five groups") << "1:2:3:4:5" << false;
        QTest::newRow("free text") << "two weeks" << false;
    }
    void exactTimeOptionOfAStoredDuration()
    {
        QFETCH(QString, stored);
        QFETCH(bool, on);
        QCOMPARE(call("researchPlanPage", "exactTimeOptionForStored", stored).toBool(), on);
    }

    void materials()
    {
        // Names are trimmed, blank ones are left out, and each material is written as not checked.
        QCOMPARE(call("researchSharePage", "materialsJsonFromNames",
                     QStringList { QStringLiteral("  Lamp "), QString(), QStringLiteral("Pot") })
                     .toString(),
            QStringLiteral("[{\"isChecked\":false,\"name\":\"Lamp\"},{\"isChecked\":false,\"name\":\"Pot\"}]"));
        // Entries with a blank name, without a name, or that are no objects at all are passed
        // over, so one bad entry does not lose the rest.
        QCOMPARE(call("researchSharePage", "materialRowsFromJson",
                     QStringLiteral("[{\"name\":\" \"},{\"x\":1},3,{\"name\":\" Lamp\"}]"))
                     .toStringList(),
            QStringList { QStringLiteral("Lamp") });
        // Broken text and an empty array both give one blank row instead of an empty list.
        QCOMPARE(call("researchSharePage", "materialRowsFromJson", QStringLiteral("oops")).toStringList(),
            QStringList { QString() });
        QCOMPARE(call("researchSharePage", "materialRowsFromJson", QStringLiteral("[]")).toStringList(),
            QStringList { QString() });
    }
};

QUVARIN_TEST_MAIN(TestResearchPageRules)
#include "tst_researchpagerules.moc"
