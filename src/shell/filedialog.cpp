#include "shell/filedialog.h"

#include "shell/prompt.h"

#include <QCoreApplication>
#include <QFileDialog>
#include <QFileInfo>

namespace
{
CFileDialog s_fileDialogs;
CFileDialog *s_backend = &s_fileDialogs;

QString firstOf(const QStringList &names)
{
    return names.isEmpty() ? QString() : names.first();
}

// The dialog's own replace question covers a name it completes with the extension itself; one
// that gets the extension only afterwards ("a.txt", "a.") is asked about by getSaveFileName,
// under its final name, so the dialog asks nothing about a file that is not written.
class SaveNameDialog : public QFileDialog
{
public:
    explicit SaveNameDialog(const CFileDialog::Request &request)
        : QFileDialog(request.parent, request.caption, request.startPath, request.filter)
        , m_extension(request.extension)
    {
        setAcceptMode(AcceptSave);
        setDefaultSuffix(m_extension);
    }

    void accept() override
    {
        const QString name = selectedFiles().value(0);
        const bool completedLater = !m_extension.isEmpty() && !name.isEmpty() && !QFileInfo(name).isDir()
            && CFileDialog::withExtension(name, m_extension) != name;
        setOption(DontConfirmOverwrite, completedLater);
        QFileDialog::accept();
    }

private:
    QString m_extension;
};

// The file dialog's own question, in its words.
bool replaceConfirmed(QWidget *parent, const QString &caption, const QFileInfo &file)
{
    return CPrompt::warning(parent, caption,
               QCoreApplication::translate("QFileDialog", "%1 already exists.\nDo you want to replace it?")
                   .arg(file.fileName()),
               QMessageBox::Yes | QMessageBox::No, QMessageBox::No)
        == QMessageBox::Yes;
}
} // namespace

QStringList CFileDialog::ask(const Request &request)
{
    switch (request.kind) {
    case SaveName: {
        SaveNameDialog dialog(request);
        if (dialog.exec() != QDialog::Accepted)
            return {};
        return dialog.selectedFiles().mid(0, 1);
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
    return firstOf(show({ SaveName, parent, caption, startPath, filter, QString() }));
}

QString CFileDialog::getSaveFileName(QWidget *parent, const QString &caption, const QString &startPath,
    const QString &filter, const QString &extension)
{
    QString start = startPath;
    for (;;) {
        const QString confirmed = firstOf(show({ SaveName, parent, caption, start, filter, extension }));
        if (confirmed.isEmpty())
            return confirmed;
        const QString name = withExtension(confirmed, extension);
        const QFileInfo target(name);
        if (name == confirmed || !target.exists())
            return name;
        // As the dialog does with a name it confirms itself: a folder is opened, and No goes
        // back to choosing a name.
        if (!target.isDir() && replaceConfirmed(parent, caption, target))
            return name;
        start = name;
    }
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
    return firstOf(show({ OpenName, parent, caption, startPath, filter, QString() }));
}

QStringList CFileDialog::getOpenFileNames(
    QWidget *parent, const QString &caption, const QString &startPath, const QString &filter)
{
    return show({ OpenNames, parent, caption, startPath, filter, QString() });
}

QString CFileDialog::getExistingDirectory(QWidget *parent, const QString &caption, const QString &startPath)
{
    return firstOf(show({ Folder, parent, caption, startPath, QString(), QString() }));
}
