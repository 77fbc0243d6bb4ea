#pragma once
// Hermetic test entry point: every test process gets its own HOME and XDG folders
// before the application object exists, so no test reads or writes the real configuration.

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

namespace quvarin::test {

class HermeticEnvironment
{
public:
    HermeticEnvironment();
    QString home() const { return m_dir.path(); }
    // The configuration folder QStandardPaths::ConfigLocation resolves to.
    QString configDir() const;

private:
    QTemporaryDir m_dir;
};

// The hermetic environment of the running test process.
HermeticEnvironment &environment();

// Painted text must not depend on which fonts the machine has: every test paints with one
// pinned family (installed by scripts/install-deps.sh), at the platform's default size.
inline const char *pinnedFontFamily() { return "DejaVu Sans"; }
void pinFont(QApplication &app);

// Debian's interpreter, which has the python3-* packages the test peers use.
QString python();
// Absolute path of a file of the checkout, given relative to its top.
QString sourceFile(const QString &relative);
// Absolute path of a file in tests/support.
QString supportFile(const QString &name);

// A whole file's bytes; empty when it cannot be read.
inline QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}
// Writes (replaces) a whole file; false when any byte did not reach it.
inline bool writeAll(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

} // namespace quvarin::test

#define QUVARIN_TEST_MAIN(TestObject)                                   \
    int main(int argc, char **argv)                                     \
    {                                                                   \
        quvarin::test::environment();                                   \
        QApplication app(argc, argv);                                   \
        app.setAttribute(Qt::AA_Use96Dpi, true);                        \
        quvarin::test::pinFont(app);                                    \
        TestObject tc;                                                  \
        QTEST_SET_MAIN_SOURCE_PATH                                      \
        return QTest::qExec(&tc, argc, argv);                           \
    }
