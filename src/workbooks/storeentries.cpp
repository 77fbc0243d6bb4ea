#include "workbooks/storeentries.h"

#include "workbooks/workbooknames.h"

#include <QCoreApplication>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace workbookstore
{

// What lies at a path, the link itself when it is one: recovery and saves change only real
// folders of the store and take only plain files, never what a link or a pipe stands for.
static bool isKind(const QString &path, mode_t kind)
{
    struct stat st;
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 && (st.st_mode & S_IFMT) == kind;
}

bool realFolder(const QString &path)
{
    return isKind(path, S_IFDIR);
}

bool plainFile(const QString &path)
{
    return isKind(path, S_IFREG);
}

bool nothingAt(const QString &path)
{
    struct stat st;
    return ::lstat(QFile::encodeName(path).constData(), &st) != 0 && errno == ENOENT;
}

bool readPlainFile(const QString &path, QByteArray *data, QString *failure)
{
    const auto refused = [failure](const QString &why) {
        if (failure)
            *failure = why;
        return false;
    };
    // Looked at before it is opened: a pipe is not opened at all, and a device never.
    if (!plainFile(path))
        return refused(QCoreApplication::translate("CWorkbooksCache", "It is not a plain file."));
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return refused(qt_error_string(errno));
    QFile file;
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return refused(QCoreApplication::translate("CWorkbooksCache", "It is not a plain file."));
    }
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle))
        return refused(file.errorString());
    *data = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return refused(file.errorString());
    return true;
}

QString join(const QString &a, const QString &b)
{
    return a + QLatin1Char('/') + b;
}

QString under(const QString &base, const QString &id)
{
    if (base.isEmpty() || !workbookIdUsable(id))
        return {};
    return QDir::cleanPath(join(base, id));
}

QStringList listing(const QString &folder, QDir::Filters kind)
{
    if (folder.isEmpty())
        return {};
    return QDir(folder).entryList(kind | QDir::NoDotAndDotDot, QDir::Unsorted);
}

QString namedWorkbook(const QString &folder)
{
    for (const QString &side :
        { join(folder, SavedFileName), join(join(folder, StagingName), SavedFileName) }) {
        QByteArray text;
        if (!readPlainFile(side, &text))
            continue;
        const QString id = QJsonDocument::fromJson(text)
                               .object()
                               .value(QStringLiteral("workbook_id"))
                               .toString();
        if (!id.isEmpty())
            return id;
    }
    return {};
}

QString storedFileName(const QString &stored)
{
    QString name = stored;
    name.replace(QLatin1Char('\\'), QLatin1Char('/'));
    name = name.mid(name.lastIndexOf(QLatin1Char('/')) + 1);
    if (name == QLatin1String(".") || name == QLatin1String(".."))
        return {};
    return name;
}

QSet<QString> sideFileNames(const QJsonObject &saved)
{
    QSet<QString> names;
    for (const char *key : { "document", "icon", "thumb1", "thumb2", "thumb3" })
        names.insert(storedFileName(saved.value(QLatin1String(key)).toString()));
    return names;
}

QSet<QString> namedFiles(const QString &folder)
{
    const auto read = [&folder](const QString &name) {
        QByteArray text;
        return readPlainFile(join(folder, name), &text) ? QJsonDocument::fromJson(text).object() : QJsonObject();
    };
    QSet<QString> names = sideFileNames(read(SavedFileName));
    // A save in progress, or one a kill interrupted, moves its files in before its side file:
    // until then only the side file in its staging folder names them.
    if (realFolder(join(folder, StagingName)))
        names += sideFileNames(read(join(StagingName, SavedFileName)));
    const QJsonObject index = read(QStringLiteral("index.json"));
    for (const char *key : { "json_file", "doc_file" })
        names.insert(storedFileName(index.value(QLatin1String(key)).toString()));
    names.remove(QString());
    return names;
}

} // namespace workbookstore
