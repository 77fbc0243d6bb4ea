/*
 * Pins down the public face of the CSorvantaSignals hub: which signals it has, in what order,
 * under which parameter names, and which wrapper method raises which signal. kExpectedSignals is
 * the reference for the meta-object test and the connect-by-string test, while the raise test is
 * driven by data rows that hold a callable, a signature and the expected arguments. For each row a
 * fresh hub gets one QSignalSpy per signal, and signalIndex finds the one that may fire. The last
 * tests use ordinary receivers to check overloads, unconnected signals and unique connections.
 * CWorkbook pointers must be registered first, which initTestCase does.
 */
#include "testmain.h"

#include "app/sorvantasignals.h"

#include <QMetaMethod>

#include <functional>
#include <memory>
#include <vector>

// Only the pointer travels through the hub; the workbook type itself lives elsewhere.
Q_DECLARE_OPAQUE_POINTER(CWorkbook *)
Q_DECLARE_METATYPE(CWorkbook *)

using Raise = std::function<void(CSorvantaSignals &)>;
// Lets a std::function be stored in a QVariant, which is how the raise column is handed to the
// test.
Q_DECLARE_METATYPE(Raise)

namespace
{

CWorkbook *fakeWorkbook()
{
    // A static gives one address for the whole run, so the pointer passed to the hub and the
    // expected one in the data row are equal. It points to an int and not to a workbook, so it may
    // be compared but never dereferenced.
    static int anchor;
    return reinterpret_cast<CWorkbook *>(&anchor);
}

// One row of the reference table; entry i must describe the hub's own method i, so a new signal
// goes in at the place where its declaration stands.
struct ExpectedSignal {
    // Name with parameter types and no spaces, since sameSignal splits the text at the commas
    // without trimming.
    const char *signature;
    // Joined by commas without spaces, and empty for a signal without parameters, just as
    // parameterNames().join(',') gives it.
    const char *parameterNames;
};

// Every signal of the hub, in its meta-object order, with the parameter names receivers see.
const ExpectedSignal kExpectedSignals[] = {
    { "LoggerStartDetection()", "" },
    { "LoggerEndDetection(bool)", "bLoggerDetected" },
    { "LoggerStatusArrived(int)", "RequestSource" },
    { "LoggerStartedRun()", "" },
    { "LoggerStartedTimingRun()", "" },
    { "LoggerNewDataArrived()", "" },
    { "LoggerExperimentEnd()", "" },
    { "LoggerSnapShotArrived()", "" },
    { "LoggerDisconnected()", "" },
    { "LoggerDownloadFinshed(bool)", "offlineRun" },
    { "LoggerDownloadStarted()", "" },
    { "LoggerShutDown()", "" },
    { "LoggerSetRangeFinished()", "" },
    { "LoggerDownloadProgress(double)", "percent" },
    { "LoggerEnteredBootLoaderMode()", "" },
    { "LoggerBootLoaderProgUpdate(int,QString)", "iPercentage,StatString" },
    { "LoggerBootLoaderFinished(int)", "iBtRv" },
    { "LoggerBootDetected()", "" },
    { "UserStartedRun()", "" },
    { "UserStopRun()", "" },
    { "UserStartedTimingRun()", "" },
    { "UserDetectionModeChanged()", "" },
    { "UserFirmwareUpdate()", "" },
    { "UserSetSensorRange()", "" },
    { "UserStopKeepAlive()", "" },
    { "UserWriteSensorId()", "" },
    { "ExitQuvar()", "" },
    { "dataKeyIsDeleted(int)", "key" },
    { "newFunctionData(int,int,int)", "functionKey,parentKey1,parentKey2" },
    { "newFourierFunctionData(int,int)", "functionKey,freqencyKey" },
    { "VideoPlaybackStart(int)", "folderKey" },
    { "VideoPlaybackSample(int)", "sample" },
    { "VideoPlaybackStop()", "" },
    { "VideoRecordStart()", "" },
    { "VideoRecordStop()", "" },
    { "VideoRecordPaused()", "" },
    { "DravButtonPressed()", "" },
    { "SetupWindowUpdated()", "" },
    { "VideoAnalysisStart(int)", "folderKey" },
    { "VideoAnalysisStop()", "" },
    { "VideoStopAllStreams()", "" },
    { "HasNewDataToSave()", "" },
    { "sensorListHasChanged()", "" },
    { "GuiModallessMsg(QString,QString,bool,bool)", "Title,Message,WithOK,withConnectCancel" },
    { "HideModallessMsg()", "" },
    { "UserAskXvalue()", "" },
    { "usbDeviceDisconnected(int,int)", "vid,pid" },
    { "SetDravLeds()", "" },
    { "SetDravBuzzer()", "" },
    { "BatteryLevelUpdate(int)", "level" },
    { "LoggerNameUpdate(QString)", "name" },
    { "LoggerConnected(QString)", "loggerPort" },
    { "ConnectLogger(QString)", "loggerPort" },
    { "ConnectBLELogger(QString)", "loggerPort" },
    { "ConnectLogger()", "" },
    { "StartBLEDetection()", "" },
    { "WriteBLE()", "" },
    { "EnteredDFUMode()", "" },
    { "UserStartDFUMode()", "" },
    { "LaunchFirmwareUpdate()", "" },
    { "WorkbooksLoginStatus(int)", "loginStatus" },
    { "WorkbooksStartLogin(int)", "server" },
    { "WorkbooksAbortLogin()", "" },
    { "WorkbooksRefresh()", "" },
    { "WorkbooksThumbsRefresh()", "" },
    { "WorkbookClicked(CWorkbook*,int)", "wb,wbType" },
    { "WorkbookUploaded(bool)", "success" },
    { "WorkbookUploadProgress(qint64,qint64)", "bytesSent,bytesTotal" },
    { "WorkbookOpen()", "" },
    { "WorkgroupStartConnect(int,QString)", "server,workgroup" },
    { "ShowWorkbooks()", "" },
    { "StartShowResearch()", "" },
    { "ShowMyWorkbooksTab()", "" },
    { "GetStoreDone()", "" },
    { "WorkbookDownloaded(QString)", "workbookID" },
    { "RestartApp()", "" },
    { "StartWeatherStation()", "" },
    { "StartStandardMode()", "" },
    { "StartSnapshotTimer(bool)", "start" },
    { "updateSetupWindows()", "" },
    { "DebugShowSetup()", "" },
    { "StartWeatherKeepAlive()", "" },
    { "InvokeSave(QString)", "saveFileName" },
    { "SetRunButtonToPlay()", "" },
    { "InvokeDownload()", "" },
    { "AddFunctionAnnotation(int,QString,int)", "dataKey,text,sampleIndex" },
    { "StartCalibrationRun()", "" },
    { "CalibrationRunStarted()", "" },
    { "CalibrationRunDataArrived(int)", "dataIndex" },
    { "ShareDataFolder(int)", "key" },
    { "UpdateHistory()", "" },
    { "ShowCompare()", "" },
    { "ShowToast(QString,int)", "message,duration" },
    { "HideToast()", "" },
    { "SetSensorID(int,int)", "channel,sensorID" },
    { "SnapshotData(int,double)", "sensorIndex,value" },
    { "ManualSample()", "" },
    { "DeleteManualSample(double)", "xval" },
    { "CalculateColorimter()", "" },
    { "RepositionAIBot()", "" },
    { "BotAnswerd()", "" },
};

bool sameArgument(const QVariant &actual, const QVariant &expected)
{
    // The workbook pointer is taken out of both variants and compared by address, so the result
    // does not rest on how QVariant compares a custom type. The type check comes first because
    // value() on an unrelated type would give a null pointer.
    if (expected.userType() == qMetaTypeId<CWorkbook *>())
        return actual.userType() == expected.userType()
            && actual.value<CWorkbook *>() == expected.value<CWorkbook *>();
    // QVariant's own == may convert between numbers, so an int 41 and a double 41.0 can count as
    // equal; the type check catches a signal that delivers the wrong type.
    return actual.userType() == expected.userType() && actual == expected;
}

// Name and parameter types as a signature string gives them; moc spells qint64 as qlonglong.
bool sameSignal(const QMetaMethod &method, const QByteArray &signature)
{
    // For "SetSensorID(int,int)" the bracket is at 11 and the size is 20, so the name is the first
    // 11 characters and the inner part is mid(12, 7), which is "int,int".
    const int open = signature.indexOf('(');
    if (method.name() != signature.left(open))
        return false;
    const QByteArray inner = signature.mid(open + 1, signature.size() - open - 2);
    // split on an empty text gives one empty entry, not none, so a signal without parameters such
    // as "HideToast()" needs its own case to get a count of 0.
    const QList<QByteArray> types = inner.isEmpty() ? QList<QByteArray>() : inner.split(',');
    // Tells overloads apart: ConnectLogger() has 0 parameters and ConnectLogger(QString) has 1. It
    // also keeps the index in the loop below inside both lists.
    if (types.size() != method.parameterCount())
        return false;
    for (int i = 0; i < types.size(); ++i) {
        // Types are compared by id where possible, because two spellings can mean one type: qint64
        // and qlonglong give the same id although the texts differ.
        const int id = QMetaType::type(types.at(i).constData());
        // An unregistered name has the id UnknownType, and so would another unregistered type;
        // comparing ids could then match two different types, so the written names decide instead.
        if (id == QMetaType::UnknownType ? method.parameterTypes().at(i) != types.at(i)
                                         : id != method.parameterType(i))
            return false;
    }
    return true;
}

// Searches only the hub's own methods and returns a position counted from methodOffset, the same
// numbering as kExpectedSignals and the spies in the raise test. QObject's signals such as
// destroyed lie below the offset. Gives -1 when nothing matches, which a caller must check before
// using the result as an index.
int signalIndex(const QByteArray &signature)
{
    const QMetaObject &mo = CSorvantaSignals::staticMetaObject;
    for (int i = mo.methodOffset(); i < mo.methodCount(); ++i) {
        if (sameSignal(mo.method(i), signature))
            return i - mo.methodOffset();
    }
    return -1;
}

} // namespace

// Receiver for the string-based connections, which need a slot listed in a meta-object, so a
// lambda would not do.
class StringSink : public QObject
{
    Q_OBJECT
public slots:
    // Takes no arguments and so fits every signal, since a slot may accept fewer arguments than
    // the signal sends. It is empty because the test checks only that connect succeeds.
    void hit() { }
};

// A real receiver object with a slot, needed because Qt::UniqueConnection works on member
// functions and not on lambdas.
class WorkbookEditReceiver : public QObject
{
    Q_OBJECT
public:
    // Counts deliveries, whatever flag they carry, so a doubled connection shows up as 2 after one
    // raise.
    int uploads = 0;
public slots:
    void onWorkbookUplaoded(bool) { ++uploads; }
};

class TestSorvantaSignals : public QObject
{
    Q_OBJECT
private slots:
    // Runs once before the other tests. After it, the lookup by name in sameSignal gives an id for
    // CWorkbook*, and the spies can store the pointer as a typed QVariant.
    void initTestCase() { qRegisterMetaType<CWorkbook *>(); }

    void metaObjectListsTheSignalsInOrder()
    {
        const QMetaObject &mo = CSorvantaSignals::staticMetaObject;
        const int own = mo.methodCount() - mo.methodOffset();
        // Checked before the loop so that indexing the table with i stays in range. A signal with
        // a default argument would also fail here, because moc lists an extra, shorter entry for
        // it.
        QCOMPARE(own, int(std::size(kExpectedSignals)));
        // Equal values mean that the hub adds no properties of its own; inherited ones such as
        // objectName lie below the offset.
        QCOMPARE(mo.propertyCount(), mo.propertyOffset());
        QCOMPARE(mo.constructorCount(), 0);
        for (int i = 0; i < own; ++i) {
            // Position i in the table is method i after the offset, so two swapped signals fail at
            // the first of them, with the hub's signature in the message.
            const QMetaMethod m = mo.method(mo.methodOffset() + i);
            QCOMPARE(m.methodType(), QMetaMethod::Signal);
            QCOMPARE(m.access(), QMetaMethod::Public);
            QCOMPARE(m.returnType(), int(QMetaType::Void));
            QVERIFY2(sameSignal(m, kExpectedSignals[i].signature), m.methodSignature().constData());
            QCOMPARE(m.parameterNames().join(','), QByteArray(kExpectedSignals[i].parameterNames));
        }
    }

    // Receivers elsewhere may connect by signature string: each of those strings finds its signal.
    void signatureStringsConnect()
    {
        CSorvantaSignals hub;
        StringSink sink;
        for (const ExpectedSignal &expected : kExpectedSignals) {
            // Builds by hand what the SIGNAL() macro produces: the signal code followed by the
            // signature. The macro cannot be used because it turns its argument into text at
            // compile time, and the signature is a variable here.
            const QByteArray signal = QByteArray::number(QSIGNAL_CODE) + expected.signature;
            // When the string matches no signal, connect warns and gives an invalid connection,
            // which converts to false; the message then names the signature.
            QVERIFY2(QObject::connect(&hub, signal.constData(), &sink, SLOT(hit())), expected.signature);
        }
    }

    void constructorSetsGlobalPointer()
    {
        CSorvantaSignals hub;
        QCOMPARE(CSorvantaSignals::m_pGlobalSorvantaSignals, &hub);
        QObject parent;
        // The second hub is on the heap because its parent owns and deletes it. Its construction
        // must move the global pointer away from the first hub, although that one is still alive.
        auto *child = new CSorvantaSignals(&parent);
        QCOMPARE(child->parent(), &parent);
        QCOMPARE(CSorvantaSignals::m_pGlobalSorvantaSignals, child);
    }

    // Every wrapper emits its own signal once with its arguments unchanged, and nothing else;
    // the six signals without a wrapper can be emitted directly.
    void raiseEmitsOnlyItsOwnSignal_data()
    {
        QTest::addColumn<Raise>("raise");
        QTest::addColumn<QByteArray>("signature");
        QTest::addColumn<QVariantList>("arguments");
        // Turns each lambda into a Raise and each signature into a QByteArray, so the streamed
        // types fit the columns. Streamed as they are, they would not: a const char * arrives in
        // the row as a QString, and a lambda has a type of its own.
        auto addRow = [](const char *name, Raise raise, const char *signature, QVariantList arguments) {
            QTest::newRow(name) << raise << QByteArray(signature) << arguments;
        };
        // Row names give the wrapper that is called; a name starting with "emit" marks a signal
        // raised directly. An empty list means that the signal must arrive without arguments.
        addRow("SignalLoggerStartDetection", [](CSorvantaSignals &h) { h.SignalLoggerStartDetection(); },
            "LoggerStartDetection()", {});
        // true here and 41 in the next row differ from the default values of their types, so an
        // argument that gets lost is noticed.
        addRow("SignalLoggerEndDetection", [](CSorvantaSignals &h) { h.SignalLoggerEndDetection(true); },
            "LoggerEndDetection(bool)", { QVariant(true) });
        addRow("SignalLoggerStatusArrived", [](CSorvantaSignals &h) { h.SignalLoggerStatusArrived(41); },
            "LoggerStatusArrived(int)", { QVariant(41) });
        addRow("SignalLoggerStartedRun", [](CSorvantaSignals &h) { h.SignalLoggerStartedRun(); },
            "LoggerStartedRun()", {});
        addRow("emit LoggerStartedTimingRun", [](CSorvantaSignals &h) { emit h.LoggerStartedTimingRun(); },
            "LoggerStartedTimingRun()", {});
        addRow("SignalLoggerNewDataArrived", [](CSorvantaSignals &h) { h.SignalLoggerNewDataArrived(); },
            "LoggerNewDataArrived()", {});
        addRow("SignalLoggerExperimentEnd", [](CSorvantaSignals &h) { h.SignalLoggerExperimentEnd(); },
            "LoggerExperimentEnd()", {});
        // The wrapper is called by exactly this spelling, while its signal is
        // LoggerSnapShotArrived; the two names have to be looked up separately.
        addRow("SingnalLoggerSnapShotArrived", [](CSorvantaSignals &h) { h.SingnalLoggerSnapShotArrived(); },
            "LoggerSnapShotArrived()", {});
        addRow("SignalLoggerDisconnected", [](CSorvantaSignals &h) { h.SignalLoggerDisconnected(); },
            "LoggerDisconnected()", {});
        addRow("SignalLoggerDownloadFinshed",
            [](CSorvantaSignals &h) { h.SignalLoggerDownloadFinshed(true); }, "LoggerDownloadFinshed(bool)",
            { QVariant(true) });
        addRow("SignalLoggerDownloadStarted", [](CSorvantaSignals &h) { h.SignalLoggerDownloadStarted(); },
            "LoggerDownloadStarted()", {});
        addRow("SignalLoggerShutDown", [](CSorvantaSignals &h) { h.SignalLoggerShutDown(); },
            "LoggerShutDown()", {});
        addRow("SignalLoggerSetRangeFinished", [](CSorvantaSignals &h) { h.SignalLoggerSetRangeFinished(); },
            "LoggerSetRangeFinished()", {});
        // 2.5 is exact in binary, so equality is reliable, and its fraction would be lost if the
        // value passed through an int.
        addRow("SignalLoggerDownloadProgress",
            [](CSorvantaSignals &h) { h.SignalLoggerDownloadProgress(2.5); },
            "LoggerDownloadProgress(double)", { QVariant(2.5) });
        addRow("SignalLoggerEnteredBootLoaderMode",
            [](CSorvantaSignals &h) { h.SignalLoggerEnteredBootLoaderMode(); },
            "LoggerEnteredBootLoaderMode()", {});
        addRow("SignalLoggerBootLoaderProgUpdate",
            [](CSorvantaSignals &h) {
                // The text has a space and a non-ASCII letter, so a pass through plain ASCII on
                // the way would change it.
                h.SignalLoggerBootLoaderProgUpdate(41, QStringLiteral("COM7 \u00fc"));
            },
            "LoggerBootLoaderProgUpdate(int,QString)",
            { QVariant(41), QVariant(QStringLiteral("COM7 \u00fc")) });
        addRow("SignalLoggerBootLoaderFinished",
            [](CSorvantaSignals &h) { h.SignalLoggerBootLoaderFinished(41); },
            "LoggerBootLoaderFinished(int)", { QVariant(41) });
        addRow("SignalLoggerBootDetected", [](CSorvantaSignals &h) { h.SignalLoggerBootDetected(); },
            "LoggerBootDetected()", {});
        addRow("SignalUserStartedRun", [](CSorvantaSignals &h) { h.SignalUserStartedRun(); },
            "UserStartedRun()", {});
        addRow("SignalUserStopRun", [](CSorvantaSignals &h) { h.SignalUserStopRun(); }, "UserStopRun()", {});
        addRow("SignalUserStartedTimingRun", [](CSorvantaSignals &h) { h.SignalUserStartedTimingRun(); },
            "UserStartedTimingRun()", {});
        addRow("emit UserDetectionModeChanged",
            [](CSorvantaSignals &h) { emit h.UserDetectionModeChanged(); }, "UserDetectionModeChanged()", {});
        addRow("SignalUserFirmwareUpdate", [](CSorvantaSignals &h) { h.SignalUserFirmwareUpdate(); },
            "UserFirmwareUpdate()", {});
        addRow("SignalUserSetSensorRange", [](CSorvantaSignals &h) { h.SignalUserSetSensorRange(); },
            "UserSetSensorRange()", {});
        addRow("SignalUserStopKeepAlive", [](CSorvantaSignals &h) { h.SignalUserStopKeepAlive(); },
            "UserStopKeepAlive()", {});
        addRow("SignalUserWriteSensorId", [](CSorvantaSignals &h) { h.SignalUserWriteSensorId(); },
            "UserWriteSensorId()", {});
        addRow("SignalExitQuvar", [](CSorvantaSignals &h) { h.SignalExitQuvar(); }, "ExitQuvar()", {});
        addRow("emit dataKeyIsDeleted", [](CSorvantaSignals &h) { emit h.dataKeyIsDeleted(41); },
            "dataKeyIsDeleted(int)", { QVariant(41) });
        // Three different values, one of them negative, show a swapped pair or a narrowed type:
        // 65535 would turn into -1 in a signed 16-bit integer.
        addRow("emit newFunctionData", [](CSorvantaSignals &h) { emit h.newFunctionData(41, -7, 65535); },
            "newFunctionData(int,int,int)", { QVariant(41), QVariant(-7), QVariant(65535) });
        addRow("emit newFourierFunctionData",
            [](CSorvantaSignals &h) { emit h.newFourierFunctionData(41, -7); },
            "newFourierFunctionData(int,int)", { QVariant(41), QVariant(-7) });
        addRow("SignalVideoPlaybackStart", [](CSorvantaSignals &h) { h.SignalVideoPlaybackStart(41); },
            "VideoPlaybackStart(int)", { QVariant(41) });
        addRow("SignalVideoPlaybackSample", [](CSorvantaSignals &h) { h.SignalVideoPlaybackSample(41); },
            "VideoPlaybackSample(int)", { QVariant(41) });
        addRow("SignalVideoPlaybackStop", [](CSorvantaSignals &h) { h.SignalVideoPlaybackStop(); },
            "VideoPlaybackStop()", {});
        addRow("SignalVideoRecordStart", [](CSorvantaSignals &h) { h.SignalVideoRecordStart(); },
            "VideoRecordStart()", {});
        addRow("SignalVideoRecordStop", [](CSorvantaSignals &h) { h.SignalVideoRecordStop(); },
            "VideoRecordStop()", {});
        // SignalVideoRecordPause raises VideoRecordPaused, so the signal name cannot be had by
        // just dropping the Signal prefix.
        addRow("SignalVideoRecordPause", [](CSorvantaSignals &h) { h.SignalVideoRecordPause(); },
            "VideoRecordPaused()", {});
        addRow("SignalDravButtonPressed", [](CSorvantaSignals &h) { h.SignalDravButtonPressed(); },
            "DravButtonPressed()", {});
        addRow("SignalSetupWindowUpdated", [](CSorvantaSignals &h) { h.SignalSetupWindowUpdated(); },
            "SetupWindowUpdated()", {});
        addRow("SignalVideoAnalysisStart", [](CSorvantaSignals &h) { h.SignalVideoAnalysisStart(41); },
            "VideoAnalysisStart(int)", { QVariant(41) });
        addRow("SignalVideoAnalysisStop", [](CSorvantaSignals &h) { h.SignalVideoAnalysisStop(); },
            "VideoAnalysisStop()", {});
        addRow("SignalVideoStopAllStreams", [](CSorvantaSignals &h) { h.SignalVideoStopAllStreams(); },
            "VideoStopAllStreams()", {});
        addRow("SignalHasNewDataToSave", [](CSorvantaSignals &h) { h.SignalHasNewDataToSave(); },
            "HasNewDataToSave()", {});
        addRow("emit sensorListHasChanged", [](CSorvantaSignals &h) { emit h.sensorListHasChanged(); },
            "sensorListHasChanged()", {});
        // Two texts and two flags of the same types could be swapped without a compile error, so
        // the values differ: the texts from each other, and true from false.
        addRow("SignalGuiModallessMsg",
            [](CSorvantaSignals &h) {
                h.SignalGuiModallessMsg(
                    QStringLiteral("COM7 \u00fc"), QStringLiteral("second text"), true, false);
            },
            "GuiModallessMsg(QString,QString,bool,bool)",
            { QVariant(QStringLiteral("COM7 \u00fc")), QVariant(QStringLiteral("second text")),
                QVariant(true), QVariant(false) });
        addRow("SignalHideModallessMsg", [](CSorvantaSignals &h) { h.SignalHideModallessMsg(); },
            "HideModallessMsg()", {});
        addRow("SingalUserAskXValue", [](CSorvantaSignals &h) { h.SingalUserAskXValue(); }, "UserAskXvalue()",
            {});
        addRow("SignalUSBDeviceDisconnected",
            [](CSorvantaSignals &h) { h.SignalUSBDeviceDisconnected(41, -7); },
            "usbDeviceDisconnected(int,int)", { QVariant(41), QVariant(-7) });
        addRow("SignalSetDravLeds", [](CSorvantaSignals &h) { h.SignalSetDravLeds(); }, "SetDravLeds()", {});
        addRow("SingalSetDravBuzzer", [](CSorvantaSignals &h) { h.SingalSetDravBuzzer(); }, "SetDravBuzzer()",
            {});
        addRow("SignalBatteryLevelUpdate", [](CSorvantaSignals &h) { h.SignalBatteryLevelUpdate(41); },
            "BatteryLevelUpdate(int)", { QVariant(41) });
        addRow("SignalLoggerNameUpdate",
            [](CSorvantaSignals &h) { h.SignalLoggerNameUpdate(QStringLiteral("COM7 \u00fc")); },
            "LoggerNameUpdate(QString)", { QVariant(QStringLiteral("COM7 \u00fc")) });
        addRow("SignalLoggerConnected",
            [](CSorvantaSignals &h) { h.SignalLoggerConnected(QStringLiteral("COM7 \u00fc")); },
            "LoggerConnected(QString)", { QVariant(QStringLiteral("COM7 \u00fc")) });
        // Two overloads share one name, so the row names carry the parameter list to stay
        // distinct. Raising this one must leave the spy on ConnectLogger() at 0.
        addRow("SignalConnectLogger(QString)",
            [](CSorvantaSignals &h) { h.SignalConnectLogger(QStringLiteral("COM7 \u00fc")); },
            "ConnectLogger(QString)", { QVariant(QStringLiteral("COM7 \u00fc")) });
        addRow("SignalConnectBLELogger",
            [](CSorvantaSignals &h) { h.SignalConnectBLELogger(QStringLiteral("COM7 \u00fc")); },
            "ConnectBLELogger(QString)", { QVariant(QStringLiteral("COM7 \u00fc")) });
        addRow("SignalConnectLogger()", [](CSorvantaSignals &h) { h.SignalConnectLogger(); },
            "ConnectLogger()", {});
        addRow("SignalStartBLEDetection", [](CSorvantaSignals &h) { h.SignalStartBLEDetection(); },
            "StartBLEDetection()", {});
        addRow("SignalWriteBLE", [](CSorvantaSignals &h) { h.SignalWriteBLE(); }, "WriteBLE()", {});
        addRow("SingalEnteredDFUMode", [](CSorvantaSignals &h) { h.SingalEnteredDFUMode(); },
            "EnteredDFUMode()", {});
        addRow("SignalStartDFUMode", [](CSorvantaSignals &h) { h.SignalStartDFUMode(); },
            "UserStartDFUMode()", {});
        addRow("SignalLaunchFirmwareUpdate", [](CSorvantaSignals &h) { h.SignalLaunchFirmwareUpdate(); },
            "LaunchFirmwareUpdate()", {});
        addRow("SignalWorkbooksLoginStatus", [](CSorvantaSignals &h) { h.SignalWorkbooksLoginStatus(41); },
            "WorkbooksLoginStatus(int)", { QVariant(41) });
        addRow("SignalWorkbooksStartLogin", [](CSorvantaSignals &h) { h.SignalWorkbooksStartLogin(41); },
            "WorkbooksStartLogin(int)", { QVariant(41) });
        addRow("SignalWorkbooksAbortLogin", [](CSorvantaSignals &h) { h.SignalWorkbooksAbortLogin(); },
            "WorkbooksAbortLogin()", {});
        addRow("SignalWorkbooksRefresh", [](CSorvantaSignals &h) { h.SignalWorkbooksRefresh(); },
            "WorkbooksRefresh()", {});
        addRow("SignalWorkbooksThumbsRefresh", [](CSorvantaSignals &h) { h.SignalWorkbooksThumbsRefresh(); },
            "WorkbooksThumbsRefresh()", {});
        // The pointer is made in the lambda and again for the expected list; both calls give the
        // same address.
        addRow("SignalWorkbookClicked",
            [](CSorvantaSignals &h) { h.SignalWorkbookClicked(fakeWorkbook(), 41); },
            "WorkbookClicked(CWorkbook*,int)", { QVariant::fromValue(fakeWorkbook()), QVariant(41) });
        addRow("SignalWorkbookUploaded", [](CSorvantaSignals &h) { h.SignalWorkbookUploaded(true); },
            "WorkbookUploaded(bool)", { QVariant(true) });
        addRow("SignalWorkbookUploadProgress",
            [](CSorvantaSignals &h) {
                // Both numbers need more than 32 bits, so a cut to int would show: 5000000000
                // would become 705032704.
                h.SignalWorkbookUploadProgress(Q_INT64_C(5000000000), Q_INT64_C(9000000001));
            },
            "WorkbookUploadProgress(qint64,qint64)",
            { QVariant::fromValue(Q_INT64_C(5000000000)), QVariant::fromValue(Q_INT64_C(9000000001)) });
        // SignalOpenWorkbook raises WorkbookOpen, with the words in reverse order.
        addRow(
            "SignalOpenWorkbook", [](CSorvantaSignals &h) { h.SignalOpenWorkbook(); }, "WorkbookOpen()", {});
        addRow("SignalWorkgroupStartConnect",
            [](CSorvantaSignals &h) { h.SignalWorkgroupStartConnect(41, QStringLiteral("COM7 \u00fc")); },
            "WorkgroupStartConnect(int,QString)", { QVariant(41), QVariant(QStringLiteral("COM7 \u00fc")) });
        addRow("SignalShowWorkbooks", [](CSorvantaSignals &h) { h.SignalShowWorkbooks(); }, "ShowWorkbooks()",
            {});
        addRow("SignalShowResearch", [](CSorvantaSignals &h) { h.SignalShowResearch(); },
            "StartShowResearch()", {});
        addRow("SignalShowMyWorkbooksTab", [](CSorvantaSignals &h) { h.SignalShowMyWorkbooksTab(); },
            "ShowMyWorkbooksTab()", {});
        addRow(
            "SignalGetStoreDone", [](CSorvantaSignals &h) { h.SignalGetStoreDone(); }, "GetStoreDone()", {});
        addRow("SignalWorkbookDownloaded",
            [](CSorvantaSignals &h) { h.SignalWorkbookDownloaded(QStringLiteral("COM7 \u00fc")); },
            "WorkbookDownloaded(QString)", { QVariant(QStringLiteral("COM7 \u00fc")) });
        addRow("SignalRestartApp", [](CSorvantaSignals &h) { h.SignalRestartApp(); }, "RestartApp()", {});
        addRow("SignalStartWeatherStation", [](CSorvantaSignals &h) { h.SignalStartWeatherStation(); },
            "StartWeatherStation()", {});
        addRow("SignalStartStandardMode", [](CSorvantaSignals &h) { h.SignalStartStandardMode(); },
            "StartStandardMode()", {});
        addRow("SignalStartSnapshotTimer", [](CSorvantaSignals &h) { h.SignalStartSnapshotTimer(true); },
            "StartSnapshotTimer(bool)", { QVariant(true) });
        addRow("SignalUpdateSetupWindows", [](CSorvantaSignals &h) { h.SignalUpdateSetupWindows(); },
            "updateSetupWindows()", {});
        addRow("SignalDebugShowSetup", [](CSorvantaSignals &h) { h.SignalDebugShowSetup(); },
            "DebugShowSetup()", {});
        addRow("SignalStartWeatherKeepAlive", [](CSorvantaSignals &h) { h.SignalStartWeatherKeepAlive(); },
            "StartWeatherKeepAlive()", {});
        addRow("SignalInvokeSave",
            [](CSorvantaSignals &h) { h.SignalInvokeSave(QStringLiteral("COM7 \u00fc")); },
            "InvokeSave(QString)", { QVariant(QStringLiteral("COM7 \u00fc")) });
        addRow("SignalSetRunButtonToPlay", [](CSorvantaSignals &h) { h.SignalSetRunButtonToPlay(); },
            "SetRunButtonToPlay()", {});
        addRow("SignalInvokeDownload", [](CSorvantaSignals &h) { h.SignalInvokeDownload(); },
            "InvokeDownload()", {});
        // The two ints stand on either side of the text and differ in sign, so dataKey and
        // sampleIndex cannot be exchanged unnoticed.
        addRow("SignalAddFunctionAnnotation",
            [](CSorvantaSignals &h) { h.SignalAddFunctionAnnotation(41, QStringLiteral("COM7 \u00fc"), -7); },
            "AddFunctionAnnotation(int,QString,int)",
            { QVariant(41), QVariant(QStringLiteral("COM7 \u00fc")), QVariant(-7) });
        addRow("SignalStartCalibrationRun", [](CSorvantaSignals &h) { h.SignalStartCalibrationRun(); },
            "StartCalibrationRun()", {});
        addRow("SignalCalibrationRunStarted", [](CSorvantaSignals &h) { h.SignalCalibrationRunStarted(); },
            "CalibrationRunStarted()", {});
        addRow("SignalCalibrationRunDataArrived",
            [](CSorvantaSignals &h) { h.SignalCalibrationRunDataArrived(41); },
            "CalibrationRunDataArrived(int)", { QVariant(41) });
        addRow("SignalShareDataFolder", [](CSorvantaSignals &h) { h.SignalShareDataFolder(41); },
            "ShareDataFolder(int)", { QVariant(41) });
        addRow("SignalUpdateHistory", [](CSorvantaSignals &h) { h.SignalUpdateHistory(); }, "UpdateHistory()",
            {});
        addRow("SignalShowCompare", [](CSorvantaSignals &h) { h.SignalShowCompare(); }, "ShowCompare()", {});
        addRow("SignalShowToast",
            [](CSorvantaSignals &h) { h.SignalShowToast(QStringLiteral("COM7 \u00fc"), 41); },
            "ShowToast(QString,int)", { QVariant(QStringLiteral("COM7 \u00fc")), QVariant(41) });
        addRow("SignalHideToast", [](CSorvantaSignals &h) { h.SignalHideToast(); }, "HideToast()", {});
        addRow("SignalSetSensorID", [](CSorvantaSignals &h) { h.SignalSetSensorID(41, -7); },
            "SetSensorID(int,int)", { QVariant(41), QVariant(-7) });
        // An int followed by a double: sameArgument checks the types as well, so a value delivered
        // as an int fails even before 2.5 is compared.
        addRow("SignalSnapshotData", [](CSorvantaSignals &h) { h.SignalSnapshotData(41, 2.5); },
            "SnapshotData(int,double)", { QVariant(41), QVariant(2.5) });
        addRow(
            "SignalManualSample", [](CSorvantaSignals &h) { h.SignalManualSample(); }, "ManualSample()", {});
        addRow("SignalDeleteManualSample", [](CSorvantaSignals &h) { h.SignalDeleteManualSample(2.5); },
            "DeleteManualSample(double)", { QVariant(2.5) });
        addRow("SignalCalculateColorimter", [](CSorvantaSignals &h) { h.SignalCalculateColorimter(); },
            "CalculateColorimter()", {});
        addRow("SignalRepositionAIBot", [](CSorvantaSignals &h) { h.SignalRepositionAIBot(); },
            "RepositionAIBot()", {});
        // A signal added to the hub needs a row in this list as well as an entry in
        // kExpectedSignals; the count check covers only the table.
        addRow("SignalBotAnswerd", [](CSorvantaSignals &h) { h.SignalBotAnswerd(); }, "BotAnswerd()", {});
    }

    void raiseEmitsOnlyItsOwnSignal()
    {
        QFETCH(Raise, raise);
        QFETCH(QByteArray, signature);
        QFETCH(QVariantList, arguments);

        // A fresh hub for each row, declared before the spies so that it outlives them.
        CSorvantaSignals hub;
        const QMetaObject &mo = CSorvantaSignals::staticMetaObject;
        // Held by pointer because a QSignalSpy is a QObject and can be neither copied nor moved
        // into a vector.
        std::vector<std::unique_ptr<QSignalSpy>> spies;
        // One spy per own method, in meta-object order, so spies[i] belongs to method
        // methodOffset() + i and signalIndex gives a direct index into the list.
        for (int i = mo.methodOffset(); i < mo.methodCount(); ++i) {
            spies.push_back(std::make_unique<QSignalSpy>(&hub, mo.method(i)));
            QVERIFY(spies.back()->isValid());
        }
        const int target = signalIndex(signature);
        QVERIFY2(target >= 0, signature.constData());

        raise(hub);

        for (int i = 0; i < int(spies.size()); ++i) {
            const QByteArray name = mo.method(mo.methodOffset() + i).methodSignature();
            // The target must have fired exactly once and the others not at all. Raising
            // ConnectLogger(QString), for example, fails if ConnectLogger() fires with it, or if
            // the signal comes twice.
            QVERIFY2(spies[i]->count() == (i == target ? 1 : 0), name.constData());
        }
        // first() needs an entry, and the count of 1 checked above guarantees it.
        const QList<QVariant> received = spies[target]->first();
        QCOMPARE(received.size(), arguments.size());
        for (int i = 0; i < arguments.size(); ++i)
            QVERIFY2(sameArgument(received.at(i), arguments.at(i)), qPrintable(QString::number(i)));
    }

    // The hub keeps no state: raising a signal nobody listens to leaves other receivers alone.
    void signalsWithoutReceiverDoNothing()
    {
        CSorvantaSignals hub;
        int runs = 0;
        // Sender and receiver live in one thread, so the lambda runs inside the raising call and
        // the counter is up to date right after it.
        connect(&hub, &CSorvantaSignals::LoggerStartedRun, this, [&] { ++runs; });
        hub.SignalLoggerStartDetection();
        hub.SignalLoggerShutDown();
        hub.SignalSetupWindowUpdated();
        QCOMPARE(runs, 0);
        // Shows that the connection was live all along, so the 0 before it is a real result.
        hub.SignalLoggerStartedRun();
        QCOMPARE(runs, 1);
    }

    void connectLoggerOverloadsReachOnlyTheirReceivers()
    {
        CSorvantaSignals hub;
        int searches = 0;
        QStringList ports;
        // The name alone is ambiguous for two overloads; QOverload picks the one with the given
        // parameter list.
        connect(&hub, QOverload<>::of(&CSorvantaSignals::ConnectLogger), this, [&] { ++searches; });
        connect(&hub, QOverload<QString>::of(&CSorvantaSignals::ConnectLogger), this,
            [&](const QString &port) { ports << port; });

        hub.SignalConnectLogger();
        QCOMPARE(searches, 1);
        QVERIFY(ports.isEmpty());

        hub.SignalConnectLogger(QStringLiteral("/dev/ttyACM0"));
        QCOMPARE(searches, 1);
        QCOMPARE(ports, QStringList { QStringLiteral("/dev/ttyACM0") });
    }

    void uniqueConnectionDeliversWorkbookUploadedOncePerRaise()
    {
        CSorvantaSignals hub;
        WorkbookEditReceiver dialog;
        // The first connect succeeds. An identical second one with Qt::UniqueConnection adds
        // nothing and returns an invalid connection, hence the negated check.
        QVERIFY(connect(&hub, &CSorvantaSignals::WorkbookUploaded, &dialog,
            &WorkbookEditReceiver::onWorkbookUplaoded, Qt::UniqueConnection));
        // The editor connects again each time it starts an upload.
        QVERIFY(!connect(&hub, &CSorvantaSignals::WorkbookUploaded, &dialog,
            &WorkbookEditReceiver::onWorkbookUplaoded, Qt::UniqueConnection));
        hub.SignalWorkbookUploaded(true);
        QCOMPARE(dialog.uploads, 1);
        hub.SignalWorkbookUploaded(false);
        QCOMPARE(dialog.uploads, 2);
    }
};

QUVARIN_TEST_MAIN(TestSorvantaSignals)
#include "tst_sorvantasignals.moc"
