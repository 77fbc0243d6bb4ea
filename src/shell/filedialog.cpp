#include "shell/filedialog.h"

#include <QFileDialog>

namespace
{
CFileDialog s_fileDialogs;
CFileDialog *s_backend = &s_fileDialogs;

QString firstOf(const QStringList &names)
{
    return names.isEmpty() ? QString() : names.first();
}
} // namespace

QStringList CFileDialog::ask(const Request &request)
{
    switch (request.kind) {
    case SaveName: {
        const QString name = QFileDialog::getSaveFileName(
            request.parent, request.caption, request.startPath, request.filter);
        return name.isEmpty() ? QStringList() : QStringList { name };
    }
    case OpenName: {
        const QString name = QFileDialog::getOpenFileName(
            request.parent, request.caption, request.startPath, request.filter);
        return name.isEmpty() ? QStringList() : QStringList { name };
    }
    case OpenNames:
        return QFileDialog::getOpenFileNames(
            request.parent, request.caption, request.startPath, request.filter);
    case Folder:
        break;
    }
    const QString folder
        = QFileDialog::getExistingDirectory(request.parent, request.caption, request.startPath);
    return folder.isEmpty() ? QStringList() : QStringList { folder };
}

CFileDialog *CFileDialog::setBackend(CFileDialog *backend)
{
    CFileDialog *previous = s_backend == &s_fileDialogs ? nullptr : s_backend;
    s_backend = backend ? backend : &s_fileDialogs;
    return previous;
}

QStringList CFileDialog::show(const Request &request)
{
    return s_backend->ask(request);
}

QString CFileDialog::getSaveFileName(
    QWidget *parent, const QString &caption, const QString &startPath, const QString &filter)
{
    return firstOf(show({ SaveName, parent, caption, startPath, filter }));
}

QString CFileDialog::getSaveFileName(QWidget *parent, const QString &caption, const QString &startPath,
    const QString &filter, const QString &extension)
{
    const QString name = getSaveFileName(parent, caption, startPath, filter);
    return name.isEmpty() ? name : withExtension(name, extension);
}

QString CFileDialog::withExtension(const QString &name, const QString &extension)
{
    const QString ending = QLatin1Char('.') + extension;
    if (name.endsWith(ending, Qt::CaseInsensitive))
        return name;
    // A name typed with the dot alone gets no second one.
    return name + (name.endsWith(QLatin1Char('.')) ? extension : ending);
}

QString CFileDialog::getOpenFileName(
    QWidget *parent, const QString &caption, const QString &startPath, const QString &filter)
{
    return firstOf(show({ OpenName, parent, caption, startPath, filter }));
}

QStringList CFileDialog::getOpenFileNames(
    QWidget *parent, const QString &caption, const QString &startPath, const QString &filter)
{
    return show({ OpenNames, parent, caption, startPath, filter });
}

QString CFileDialog::getExistingDirectory(QWidget *parent, const QString &caption, const QString &startPath)
{
    return firstOf(show({ Folder, parent, caption, startPath, QString() }));
}
