#include "shell/windowsmanager.h"

#include "shell/mainwindow.h"

#include "app/logfile.h"
#include "app/sorvantasignals.h"

#include <QFileInfo>

CWindowsManager::CWindowsManager(MainWindow *parent)
    : QMdiArea(parent)
    , m_pMainWindow(parent)
    , m_pSorvantaSignals(CSorvantaSignals::m_pGlobalSorvantaSignals
              ? CSorvantaSignals::m_pGlobalSorvantaSignals
              : new CSorvantaSignals(nullptr))
{
}

CWindowsManager::~CWindowsManager() = default;

int CWindowsManager::openFile(const QString &path)
{
    m_lastOpenedFile = path;
    log_file(QStringLiteral("openFile: ") + path);
    return 0;
}

bool CWindowsManager::isOpenableFile(const QString &path)
{
    if (path.isEmpty())
        return false;
    const QFileInfo info(path);
    if (!info.isFile())
        return false;
    const QString suffix = info.suffix().toLower();
    return suffix == QLatin1String("swk") || suffix == QLatin1String("qvd") || suffix == QLatin1String("qvs");
}

bool CWindowsManager::openRequestedFile(const QString &path)
{
    if (!isOpenableFile(path)) {
        log_file(
            QStringLiteral("Not opening \"%1\": no such file, or not a workspace, exchange or share file")
                .arg(path));
        return false;
    }
    openFile(path);
    return true;
}

void CWindowsManager::onAlign2Grid(bool on)
{
    m_alignToGrid = on;
}
