#pragma once

#include <QString>

class CSorvantaWindow;
class CWindowsManager;

// Names and texts shared by the workspace file's writer and reader and by the file commands.
inline const QString s_sv4Folder = QStringLiteral("Quvarin");
inline const QString s_sv4VideoFolder = QStringLiteral("Videos");
inline const QString s_dataFilePrefix = QStringLiteral("Quvarin data");
inline const QString s_fileFormat = QStringLiteral("SORVANTA4 FILE");
// The text every workspace file the program writes begins with (after its tag).
inline const QString s_fileMarker = QStringLiteral("тестирование גדשג");
inline const QString s_dataFileSuffix = QStringLiteral("swk");
inline const QString s_QuvarDataFileSuffix = QStringLiteral("qvd");
inline const QString s_QuvarShareFileSuffix = QStringLiteral("qvs");
inline const QString s_sv4CSVSuffix = QStringLiteral("CSV");

namespace workspacefile
{

// Results of the file operations.
constexpr int Done = 0;
constexpr int NoFileName = -1;
constexpr int CannotOpen = -2;
constexpr int WrongFormat = -3;
constexpr int StreamEnded = -4;
// Found before anything is read: the file has no bytes, or it does not begin as a workspace.
constexpr int EmptyFile = -8;
constexpr int NotWorkspace = -9;

// Header tags, in the order the writer puts them.
enum HeaderTag : qint16 {
    TagMarker = 0,
    TagFormat = 1,
    TagReserved1 = 2,
    TagReserved2 = 3,
    TagDate = 5,
    TagTime = 6,
    TagComment = 7,
    TagWeatherData = 18,
};

// One kind of window block: the writer finds the kind by class name, the reader gets the
// window a block goes into from windowFor (null when there is none).
struct WindowBlockKind {
    qint16 beginTag;
    const char *className;
    CSorvantaWindow *(*windowFor)(CWindowsManager *workspace);
    // False for the history window: read, never written.
    bool written;
};

// Every kind, in the order the writer tests a window's class.
const WindowBlockKind *windowBlockKinds(int *count);
// The kind with the begin tag, or null.
const WindowBlockKind *windowBlockKind(quint16 beginTag);

// Whether a workspace file may begin with the tag: the reader knows it.
bool knownTopLevelTag(quint16 tag);

// True when the file name (not the folders) holds the text, in any case.
bool fileNameContains(const QString &path, const QString &text);

} // namespace workspacefile
