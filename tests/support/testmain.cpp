#include "testmain.h"

#include <QDir>

namespace quvarin::test {

HermeticEnvironment::HermeticEnvironment()
{
    const QByteArray root = m_dir.path().toLocal8Bit();
    qputenv("HOME", root);
    qputenv("XDG_CONFIG_HOME", root + "/.config");
    qputenv("XDG_DATA_HOME", root + "/.local/share");
    qputenv("XDG_CACHE_HOME", root + "/.cache");
    const QByteArray runtime = root + "/runtime";
    QDir().mkpath(QString::fromLocal8Bit(runtime));
    QFile::setPermissions(QString::fromLocal8Bit(runtime),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    qputenv("XDG_RUNTIME_DIR", runtime);
    // No test may reach the machine's own buses (a running bluetoothd would list real devices);
    // tests that need a bus start a private one and point these variables at it.
    qputenv("DBUS_SYSTEM_BUS_ADDRESS", "unix:path=" + runtime + "/no-system-bus");
    qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + runtime + "/no-session-bus");
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // As CTest sets them, for a test started by hand (see tests/CMakeLists.txt): only the fonts
    // of fonts.conf, so the pinned family and every family the program names measure the same
    // on any machine.
    if (qEnvironmentVariableIsEmpty("FONTCONFIG_FILE"))
        qputenv("FONTCONFIG_FILE", QFile::encodeName(supportFile(QStringLiteral("fonts.conf"))));
    if (qEnvironmentVariableIsEmpty("QT_XCB_GL_INTEGRATION"))
        qputenv("QT_XCB_GL_INTEGRATION", "none");
    QDir().mkpath(configDir());
}

QString HermeticEnvironment::configDir() const
{
    return m_dir.path() + QStringLiteral("/.config");
}

HermeticEnvironment &environment()
{
    static HermeticEnvironment env;
    return env;
}

void pinFont(QApplication &app)
{
    QFont font(QString::fromLatin1(pinnedFontFamily()));
    font.setPointSizeF(app.font().pointSizeF());
    app.setFont(font);
}

QString python()
{
    return QStringLiteral("/usr/bin/python3");
}

QString sourceFile(const QString &relative)
{
    return QStringLiteral(QUVARIN_SOURCE_DIR) + QLatin1Char('/') + relative;
}

QString supportFile(const QString &name)
{
    return sourceFile(QStringLiteral("tests/support/") + name);
}

} // namespace quvarin::test
