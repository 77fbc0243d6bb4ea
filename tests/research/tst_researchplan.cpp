// The plan and share pages' editors in the research window, over the main window's setup
// (rate list, default rate, exact-time limits) with a fake logger: driven by mouse and keyboard.
#include "../shell/runcontrolfixture.h"

#include "app/settings.h"
#include "research/researchprojectwindow.h"

#include <QQuickItem>
#include <QQuickWidget>
#include <QQuickWindow>
#include <QTimer>

using namespace quvarin::test;

// Drives a real research window through its widget and checks what the page shows and what lands
// in m_values. Data goes in through loadPlan and SetPlanValues, or through clicks and keys aimed
// at items found by name, and comes back through GetPlanValues; the share page has its own pair.
// The fixture and the window are built afresh around each test, so rows and durations do not carry
// over. Clicks depend on settle(): without it a lookup could meet a row that is about to be
// deleted or is not laid out yet. Durations are written days:hours:minutes:seconds, and their
// upper limit comes from the rate and the number of named quantities.
class TestResearchPlan : public QObject
{
    Q_OBJECT

    RunControlFixture f;
    // Set in init() and released in cleanup(), so it is empty while Qt Test builds the data
    // tables.
    std::unique_ptr<CResearchWindow> m_window;

    // Pictures for a person to look at go into a folder beside the one holding the test program;
    // initTestCase creates it.
    static QString reviewFolder() { return QCoreApplication::applicationDirPath() + QStringLiteral("/../review"); }

    QQuickItem *item(const QString &name) const { return m_window->findItem(name); }
    QQuickItem *plan() const { return item(QStringLiteral("researchPlanPage")); }
    QObject *dialog() const
    {
        // Fetched as a plain QObject, since findItem() hands out a QQuickItem; the tests reach the
        // dialog's state by property name and its boxes by findChild.
        return m_window->rootItem()->findChild<QObject *>(QStringLiteral("researchExactTimeDialog"));
    }
    QString duration() const { return item(QStringLiteral("planDurationField"))->property("text").toString(); }
    bool exactTimeOption() const { return plan()->property("exactTimeOption").toBool(); }

    QVariant call(QQuickItem *page, const char *function)
    {
        QVariant result;
        // A call that cannot be made returns a text that no expected value matches: toInt() turns
        // it into 0, while the tests expect 7, 6, -1, 1 or 2, so a renamed page function shows up
        // as a failed comparison.
        if (!QMetaObject::invokeMethod(page, function, Q_RETURN_ARG(QVariant, result)))
            return QStringLiteral("<call failed>");
        return result;
    }
    QString labelOf(int code)
    {
        // Codes and labels are parallel lists, so the position of a code is also the position of
        // its label. An unknown code gives an empty string.
        const int at = m_window->samplingRateCodes().indexOf(QVariant(code));
        return at < 0 ? QString() : m_window->samplingRateLabels().value(at);
    }
    // Loads a plan with this rate and duration into the page, as opening a research does.
    void loadPlan(const QString &rate, const QString &durationText)
    {
        // Starts from blank values, so the variable lists of an earlier load are emptied as well
        // as the rate and duration.
        m_window->m_values = ResearchValues();
        m_window->m_values.sampling_rate = rate;
        m_window->m_values.duration = durationText;
        m_window->SetPlanValues();
    }
    void showPage(const char *page)
    {
        item(QStringLiteral("researchFormRoot"))->setProperty("currentPage", QString::fromLatin1(page));
        QTRY_VERIFY(item(QStringLiteral("researchFormRoot"))->isVisible());
    }

    // Old delegates of a rebuilt list go on the next deferred delete; the lookup must not meet
    // them. A rendered frame lays out the rows that came or went, so clicks find their targets.
    void settle()
    {
        // The deferred deletes are sent explicitly because processEvents() alone need not carry
        // them out.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
        // The picture is thrown away; the call is made for the rendering it forces.
        m_window->quickWidget()->grabFramebuffer();
    }
    void click(const QString &name)
    {
        settle();
        // Looked up after settle(), so the pointer belongs to the present rows. Do not use it
        // after the click, which may remove the row it sits in.
        QQuickItem *target = item(name);
        QVERIFY2(target, qPrintable(name));
        QTRY_VERIFY(target->isVisible() && target->width() > 0);
        // The mouse event needs widget coordinates, and the scene fills the widget, so the item's
        // centre is mapped to the scene. This relies on the target being in view without
        // scrolling.
        const QPointF centre = target->mapToScene(QPointF(target->width() / 2, target->height() / 2));
        QTest::mouseClick(m_window->quickWidget(), Qt::LeftButton, Qt::NoModifier, centre.toPoint());
        settle();
    }
    // Clicks into a text field, selects what it holds and types over it.
    void typeInto(const QString &name, const QString &text)
    {
        click(name);
        // Keys go to whichever item has the focus, so typing waits for the field to take it. The
        // item is looked up again because the click may have rebuilt the list.
        QTRY_VERIFY(item(name)->hasActiveFocus());
        QTest::keyClick(m_window->quickWidget(), Qt::Key_A, Qt::ControlModifier);
        // The first key replaces the selection and the rest arrive one at a time, so the page's
        // formatting runs between keys just as it does for a user.
        QTest::keyClicks(m_window->quickWidget(), text);
    }
    // A choice in a drop-down list as the list reports it.
    void choose(const QString &comboName, int index)
    {
        settle();
        QQuickItem *combo = item(comboName);
        QVERIFY2(combo, qPrintable(comboName));
        combo->setProperty("currentIndex", index);
        // Setting currentIndex from code does not emit activated, which a combo box keeps for the
        // user's own choice, so the signal is raised by hand. The index is set first so that a
        // handler reading it sees the new choice.
        QMetaObject::invokeMethod(combo, "activated", Q_ARG(int, index));
        settle();
    }
    void chooseRate(int code)
    {
        // The combo is filled in the order of the rate lists, so a code's position serves as the
        // combo index. rateSelection checks that the counts agree.
        const int at = m_window->samplingRateCodes().indexOf(QVariant(code));
        QVERIFY(at >= 0);
        choose(QStringLiteral("planSamplingRateCombo"), at);
    }

private slots:
    void initTestCase()
    {
        // The backend has to be chosen before the first Quick window exists. Software rendering
        // lets the test run and take pictures without a graphics card.
        QQuickWindow::setSceneGraphBackend(QSGRendererInterface::Software);
        QVERIFY(QDir().mkpath(reviewFolder()));
        f.setUpDevices();
    }
    void init()
    {
        // The fixture comes first because the research window works over the setup it provides.
        f.setUp();
        m_window = std::make_unique<CResearchWindow>();
        // Tall enough that the plan page needs no scrolling.
        m_window->setGeometry(0, 0, 1600, 2400);
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
        // The main window came up first; typing goes to the research window.
        m_window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
        m_window->rootItem()->setProperty("showResearchForm", true);
        // The form may appear some time after the property is set, so both lookups are repeated
        // until they succeed.
        QTRY_VERIFY(item(QStringLiteral("researchFormRoot")) && plan());
        // Click positions depend on the layout, so wait until the root item has taken on the
        // window's full height.
        QTRY_COMPARE(m_window->rootItem()->height(), 2400.0);
        showPage("Plan");
    }
    void cleanup()
    {
        // Reverse order of init(): the window goes before the setup it works over.
        m_window.reset();
        f.tearDown();
    }

    void rateSelection_data()
    {
        // Qt Test calls this before init(), when there is no window to ask for labels, so the
        // table carries a code and the test looks up the label.
        QTest::addColumn<QString>("stored"); // "@6": the label of rate code 6, padded
        QTest::addColumn<int>("code");
        QTest::newRow("none stored: the default") << "" << 7;
        QTest::newRow("stored label") << "@6" << 6;
        QTest::newRow("label not in the list") << "Every fortnight" << -1;
    }
    void rateSelection()
    {
        QFETCH(QString, stored);
        QFETCH(int, code);
        const QStringList labels = m_window->samplingRateLabels();
        QVERIFY(!labels.isEmpty());
        QCOMPARE(item(QStringLiteral("planSamplingRateCombo"))->property("count").toInt(), labels.size());
        if (stored.startsWith(QLatin1Char('@')))
            stored = QStringLiteral("  ") + labelOf(stored.mid(1).toInt()) + QStringLiteral(" ");
        loadPlan(stored, QString());
        QCOMPARE(call(plan(), "planSamplingRateCodeForSave").toInt(), code);
        m_window->GetPlanValues();
        // Saving writes the label of the rate in force. An empty stored rate is therefore saved as
        // the default's label, and a label outside the list is saved as empty.
        QCOMPARE(m_window->m_values.sampling_rate, code < 0 ? QString() : labelOf(code));
    }

    // The duration under the exact-time option, typed and changed as a student does.
    void durationFollowsTheRateAndRows()
    {
        loadPlan(labelOf(6), QString());
        QCOMPARE(duration(), QStringLiteral("00:00:00:00"));
        QVERIFY(exactTimeOption());
        typeInto(QStringLiteral("planDependentField0"), QStringLiteral("Height"));
        QCOMPARE(call(plan(), "dependentVariableCountForDuration").toInt(), 1);

        // Every second, one quantity: at most 09:06:13:20.
        typeInto(QStringLiteral("planDurationField"), QStringLiteral("9"));
        // With a rate set, one digit already becomes a full value. Nine days are 777600 s, under
        // the limit of 800000 s, so they stand.
        QCOMPARE(duration(), QStringLiteral("09:00:00:00"));
        // A 9 typed in front of the text takes the days past the limit, and the value falls back
        // to 800000 s: 9 days, 6 h, 13 min and 20 s.
        QTest::keyClick(m_window->quickWidget(), Qt::Key_Home);
        QTest::keyClicks(m_window->quickWidget(), QStringLiteral("9"));
        QCOMPARE(duration(), QStringLiteral("09:06:13:20"));

        // A second measured quantity halves what the logger can hold.
        click(QStringLiteral("planDependentAdd"));
        // An added row does not count until it has a name, so the limit has not moved yet.
        QCOMPARE(duration(), QStringLiteral("09:06:13:20"));
        typeInto(QStringLiteral("planDependentField1"), QStringLiteral("Mass"));
        QCOMPARE(call(plan(), "dependentVariableCountForDuration").toInt(), 2);
        // 800000 / 2 = 400000 s, which is 4 days, 15 h, 6 min and 40 s. The duration already in
        // the field is cut down to it.
        QCOMPARE(duration(), QStringLiteral("04:15:06:40"));

        // Ten per second, two quantities: 40000 s.
        chooseRate(7);
        QCOMPARE(duration(), QStringLiteral("00:11:06:40"));

        // One quantity again: up to 80000 s.
        click(QStringLiteral("planDependentRemove1"));
        QCOMPARE(call(plan(), "dependentVariableCountForDuration").toInt(), 1);
        // A higher limit does not stretch the duration: the 40000 s stay until something new is
        // typed.
        QCOMPARE(duration(), QStringLiteral("00:11:06:40"));
        typeInto(QStringLiteral("planDurationField"), QStringLiteral("1"));
        // The 1 is read as one day, 86400 s, which is over 80000 s and so becomes 22 h, 13 min and
        // 20 s.
        QCOMPARE(duration(), QStringLiteral("00:22:13:20"));
    }

    void typingWithoutARate()
    {
        loadPlan(QStringLiteral("Every fortnight"), QString());
        QCOMPARE(call(plan(), "planSamplingRateCodeForSave").toInt(), -1);
        // Days first: the typed colon and letter fall away, the groups come back.
        typeInto(QStringLiteral("planDurationField"), QStringLiteral("01:2x3"));
        QCOMPARE(duration(), QStringLiteral("01:23"));
        // Hours above 23 and a tens digit above 5 for the minutes are held at their limits.
        typeInto(QStringLiteral("planDurationField"), QStringLiteral("01287"));
        QCOMPARE(duration(), QStringLiteral("01:23:5"));
        typeInto(QStringLiteral("planDurationField"), QStringLiteral("1234567890"));
        // Typed key by key: 12 days; 34 hours held at 23; 56 minutes; then 7 held at 5 as the tens
        // digit of the seconds, followed by 8, giving 58. The last two digits find no group left.
        QCOMPARE(duration(), QStringLiteral("12:23:56:58"));
        m_window->GetPlanValues();
        QCOMPARE(m_window->m_values.duration, QStringLiteral("12:23:56:58"));
    }

    void exactTimeOptionOff()
    {
        loadPlan(labelOf(6), QStringLiteral("01:00:00:00"));
        click(QStringLiteral("planExactTimeOption"));
        QVERIFY(!exactTimeOption());
        QVERIFY(!item(QStringLiteral("planExactTimeButton"))->isEnabled());
        typeInto(QStringLiteral("planDurationField"), QStringLiteral("two weeks"));
        // With the option off the text is kept as typed, letters included, and is saved unchanged
        // below.
        QCOMPARE(duration(), QStringLiteral("two weeks"));
        m_window->GetPlanValues();
        QCOMPARE(m_window->m_values.duration, QStringLiteral("two weeks"));
        // Back on: the text is brought under the rules at once.
        click(QStringLiteral("planExactTimeOption"));
        QVERIFY(exactTimeOption());
        // The text holds no digits, so the result is zero and not the duration loaded at the
        // start.
        QCOMPARE(duration(), QStringLiteral("00:00:00:00"));
    }

    void storedDuration_data()
    {
        QTest::addColumn<int>("rate");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<bool>("option");
        QTest::addColumn<QString>("saved");
        QTest::newRow("empty") << 6 << "" << true << "00:00:00:00";
        // The 30 is read as hours and held at 23; the missing minutes and seconds become zero.
        QTest::newRow("first group is days") << 6 << "1:30" << true << "01:23:00:00";
        QTest::newRow("past the rate's maximum") << 6 << "99:00:00:00" << true << "09:06:13:20";
        QTest::newRow("free text") << 6 << "two weeks" << false << "two weeks";
        // More than four groups cannot be a duration of this form, so the option goes off and the
        // text is kept, as for free text.
        QTest::newRow("five groups") << 6 << "1:2:3:4:5" << false << "1:2:3:4:5";
        QTest::newRow("no rate") << -1 << "12:23:5" << true << "12:23:05:00";
        // Days past 99 take the whole value to its top, not just the day group. The dialog
        // differs: there each box is limited by itself.
        QTest::newRow("no rate, 120 days") << -1 << "120" << true << "99:23:59:59";
    }
    void storedDuration()
    {
        QFETCH(int, rate);
        QFETCH(QString, stored);
        QFETCH(bool, option);
        QFETCH(QString, saved);
        loadPlan(rate < 0 ? QStringLiteral("Every fortnight") : labelOf(rate), stored);
        QCOMPARE(exactTimeOption(), option);
        // Loading leaves the stored text as it was, except that an empty one shows as zeros. The
        // tidying and limiting show up in the saved value checked below.
        QCOMPARE(duration(), stored.isEmpty() ? QStringLiteral("00:00:00:00") : stored);
        m_window->GetPlanValues();
        QCOMPARE(m_window->m_values.duration, saved);
    }

    void exactTimeDialog()
    {
        loadPlan(labelOf(6), QStringLiteral("1:30"));
        click(QStringLiteral("planExactTimeButton"));
        QTRY_VERIFY(dialog()->property("opened").toBool());
        QCOMPARE(dialog()->property("maximumText").toString(), QStringLiteral("09:06:13:20"));
        const QStringList boxes { "exactTimeDaysBox", "exactTimeHoursBox", "exactTimeMinutesBox", "exactTimeSecondsBox" };
        const QList<int> limits { 99, 23, 59, 59 };
        // The boxes open with the parsed value of "1:30": 1 day and 30 hours held at 23.
        const QList<int> shown { 1, 23, 0, 0 };
        for (int i = 0; i < 4; ++i) {
            QObject *box = dialog()->findChild<QObject *>(boxes[i]);
            QVERIFY(box);
            QCOMPARE(box->property("from").toInt(), 0);
            QCOMPARE(box->property("to").toInt(), limits[i]);
            QCOMPARE(box->property("value").toInt(), shown[i]);
        }
        QTest::qWait(50);
        QVERIFY(m_window->quickWidget()->grabFramebuffer().save(reviewFolder()
            + QStringLiteral("/research_exact_time_dialog.png")));
        // 20 days fit the box, whose limit is 99, so it is accepting the dialog that brings the
        // value down to the rate's maximum.
        dialog()->findChild<QObject *>(boxes[0])->setProperty("value", 20);
        QMetaObject::invokeMethod(dialog(), "accept");
        QTRY_VERIFY(!dialog()->property("visible").toBool());
        QCOMPARE(duration(), QStringLiteral("09:06:13:20"));

        // Without a rate the dialog offers the parts' own limits only.
        loadPlan(QStringLiteral("Every fortnight"), QString());
        click(QStringLiteral("planExactTimeButton"));
        QTRY_VERIFY(dialog()->property("opened").toBool());
        // Zeros here mean that no rate sets a maximum, not that nothing may be entered: 99 days
        // are accepted below.
        QCOMPARE(dialog()->property("maximumText").toString(), QStringLiteral("00:00:00:00"));
        dialog()->findChild<QObject *>(boxes[0])->setProperty("value", 120);
        dialog()->findChild<QObject *>(boxes[1])->setProperty("value", 5);
        QMetaObject::invokeMethod(dialog(), "accept");
        QTRY_VERIFY(!dialog()->property("visible").toBool());
        // The day box holds 120 at 99 and the other parts keep their own values, so the 5 hours
        // survive.
        QCOMPARE(duration(), QStringLiteral("99:05:00:00"));
    }

    // The variables written through the row editors, and read back into them.
    void variableRows()
    {
        // The name and its id are taken from the window's own list, so the test does not depend on
        // particular ways of measuring.
        const QString way = m_window->workbookMeasurementNames().value(0);
        const int wayId = m_window->workbookMeasurementIdForDisplayName(way);
        loadPlan(labelOf(6), QString());
        typeInto(QStringLiteral("planIndependentField0"), QStringLiteral("Light"));
        click(QStringLiteral("planIndependentAdd"));
        typeInto(QStringLiteral("planIndependentField1"), QStringLiteral(" Colour "));
        click(QStringLiteral("planIndependentAdd"));
        // Removing row 0 moves " Colour " up to row 0. The empty row behind it must be left out of
        // the saved list, and the spaces trimmed.
        click(QStringLiteral("planIndependentRemove0"));

        typeInto(QStringLiteral("planDependentField0"), QStringLiteral("Height"));
        choose(QStringLiteral("planDependentWay0"), 0);
        click(QStringLiteral("planExplanationAdd0"));
        click(QStringLiteral("planExplanationAdd0"));
        click(QStringLiteral("planExplanationAdd0"));
        typeInto(QStringLiteral("planExplanation0_0"), QStringLiteral("daily"));
        // Row 1 of the explanations stays empty on purpose, to show that a gap is skipped when
        // saving.
        typeInto(QStringLiteral("planExplanation0_2"), QStringLiteral("at noon"));
        click(QStringLiteral("planDependentAdd"));
        typeInto(QStringLiteral("planDependentField1"), QStringLiteral("Mass"));
        click(QStringLiteral("planDependentAdd"));

        typeInto(QStringLiteral("planConstantField0"), QStringLiteral("Water"));
        // Removing the sole constant leaves an empty row 0, which the next line types into.
        click(QStringLiteral("planConstantRemove0"));
        typeInto(QStringLiteral("planConstantField0"), QStringLiteral("Soil"));

        m_window->GetPlanValues();
        const QString independent
            = QStringLiteral("[{\"type\":0,\"variable\":\"Colour\",\"measurementId\":0,\"explanation\":null}]");
        // A quantity is written once for each filled explanation, repeating its name and
        // measurement id. Without an explanation it is written once with null, and without a
        // chosen way its id is 0.
        const QString dependent
            = QStringLiteral("[{\"type\":1,\"variable\":\"Height\",\"measurementId\":%1,\"explanation\":\"daily\"},"
                             "{\"type\":1,\"variable\":\"Height\",\"measurementId\":%1,\"explanation\":\"at noon\"},"
                             "{\"type\":1,\"variable\":\"Mass\",\"measurementId\":0,\"explanation\":null}]")
                  .arg(wayId);
        const QString constant
            = QStringLiteral("[{\"type\":2,\"variable\":\"Soil\",\"measurementId\":0,\"explanation\":null}]");
        QCOMPARE(m_window->m_values.independant_variable, independent);
        QCOMPARE(m_window->m_values.dependant_variable, dependent);
        QCOMPARE(m_window->m_values.constant_factors, constant);

        // Read back: the dependent objects of one quantity make one row again.
        const ResearchValues saved = m_window->m_values;
        m_window->m_values = ResearchValues();
        m_window->GetPlanValues();
        m_window->m_values = saved;
        m_window->SetPlanValues();
        settle();
        QCOMPARE(item(QStringLiteral("planDependentField0"))->property("text").toString(), QStringLiteral("Height"));
        QCOMPARE(item(QStringLiteral("planDependentWay0"))->property("currentText").toString(), way);
        // The skipped empty explanation is not stored, so "at noon" comes back at index 1 instead
        // of 2.
        QCOMPARE(item(QStringLiteral("planExplanation0_1"))->property("text").toString(), QStringLiteral("at noon"));
        QVERIFY(!item(QStringLiteral("planExplanation0_2")));
        QCOMPARE(item(QStringLiteral("planDependentField1"))->property("text").toString(), QStringLiteral("Mass"));
        QVERIFY(!item(QStringLiteral("planDependentField2")));
        // Clearing the values first makes sure that the lists compared below come from the rows on
        // the page and not from what was loaded.
        m_window->m_values = ResearchValues();
        m_window->GetPlanValues();
        QCOMPARE(m_window->m_values.independant_variable, independent);
        QCOMPARE(m_window->m_values.dependant_variable, dependent);
        QCOMPARE(m_window->m_values.constant_factors, constant);

        QTest::qWait(50);
        QVERIFY(m_window->quickWidget()->grabFramebuffer().save(reviewFolder()
            + QStringLiteral("/research_plan_editors.png")));

        // An unreadable list gives one empty row to type in.
        m_window->m_values.dependant_variable = QStringLiteral("[{");
        m_window->SetPlanValues();
        settle();
        QCOMPARE(item(QStringLiteral("planDependentField0"))->property("text").toString(), QString());
        QVERIFY(!item(QStringLiteral("planDependentField1")));
        // The empty row is there for typing and is not exported as a variable.
        QCOMPARE(call(plan(), "exportDependentVariablesJson").toString(), QStringLiteral("[]"));
    }

    void materialRows()
    {
        showPage("Share");
        typeInto(QStringLiteral("shareMaterialField0"), QStringLiteral("Lamp"));
        click(QStringLiteral("shareMaterialAdd"));
        typeInto(QStringLiteral("shareMaterialField1"), QStringLiteral("Pot"));
        click(QStringLiteral("shareMaterialAdd"));
        typeInto(QStringLiteral("shareMaterialField2"), QStringLiteral(" Ruler "));
        click(QStringLiteral("shareMaterialAdd"));
        // Ruler moves from row 2 to row 1. The empty last row is not saved, and the spaces around
        // the name are trimmed.
        click(QStringLiteral("shareMaterialRemove1"));
        m_window->GetShareValues();
        const QString materials
            = QStringLiteral("[{\"isChecked\":false,\"name\":\"Lamp\"},{\"isChecked\":false,\"name\":\"Ruler\"}]");
        QCOMPARE(m_window->m_values.materials, materials);

        // An entry with a blank name and one with no name are both dropped, so Scale becomes the
        // first and only row.
        m_window->m_values.materials = QStringLiteral("[{\"name\":\" \"},{\"name\":\"Scale\"},{\"isChecked\":true}]");
        m_window->SetShareValues();
        settle();
        QCOMPARE(item(QStringLiteral("shareMaterialField0"))->property("text").toString(), QStringLiteral("Scale"));
        QVERIFY(!item(QStringLiteral("shareMaterialField1")));

        m_window->setShareMaterialsJson(materials);
        settle();
        QCOMPARE(item(QStringLiteral("shareMaterialField1"))->property("text").toString(), QStringLiteral("Ruler"));
        QTest::qWait(50);
        QVERIFY(m_window->quickWidget()->grabFramebuffer().save(reviewFolder()
            + QStringLiteral("/research_share_materials.png")));
    }

    // Go to Lab takes the rate and the count of quantities from the plan page.
    void goToLabFromThePage()
    {
        // Loaded with one rate and then switched to another, so that the checks below can tell the
        // page's present choice from the loaded value.
        loadPlan(labelOf(7), QStringLiteral("00:00:01:00"));
        chooseRate(6);
        CSetupInfo *model = f.setup();
        model->m_bStatusReceived = false;
        // Plays the logger's status answer arriving 50 ms later. The timer needs a running event
        // loop to fire, so it must be started before goToLab() is called.
        QTimer::singleShot(50, [model] { model->m_bStatusReceived = true; });
        m_window->goToLab();
        QCOMPARE(m_window->m_values.sampling_rate, labelOf(6));
        QCOMPARE(model->m_RateCode, 6);
        // 60 s at one sample per second, plus the sample at time zero, makes 61.
        QCOMPARE(model->m_NumberOfSamples, 61);
        QCOMPARE(model->m_RunDuration, 60.0);
    }
};

QUVARIN_TEST_MAIN(TestResearchPlan)
#include "tst_researchplan.moc"
