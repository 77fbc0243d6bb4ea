#include "shell/filedialog.h"

#include "shell/prompt.h"

#include <QCoreApplication>
#include <QDir>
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

// Where the file name starts in a path the dialogs give ("/" separated).
int fileNameStart(const QString &path)
{
    return path.lastIndexOf(QLatin1Char('/')) + 1;
}

// "lab " and "lab." mean "lab": the extension goes after the name, not after blanks or a dot.
QString withoutTrailingBlanksAndDots(const QString &path)
{
    const int start = fileNameStart(path);
    int end = path.size();
    while (end > start && (path.at(end - 1) == QLatin1Char('.') || path.at(end - 1).isSpace()))
        --end;
    return path.left(end);
}

// The file that `path` names when the folder holds one that differs from it only in the case
// of the extension after `nameLength` characters: "run" typed into the CSV box means the
// "run.csv" beside it, not a second file "run.CSV". The name as given when there is none.
QString existingSpelling(const QString &path, int nameLength)
{
    const QFileInfo target(path);
    if (target.exists())
        return path;
    const int start = fileNameStart(path);
    const QString name = path.mid(start, nameLength - start);
    const QString ending = path.mid(nameLength);
    const QStringList files = target.dir().entryList(QDir::Files | QDir::Hidden, QDir::Name);
    for (const QString &file : files) {
        if (file.size() == name.size() + ending.size() && file.startsWith(name)
            && file.endsWith(ending, Qt::CaseInsensitive))
            return path.left(start) + file;
    }
    return path;
}

// A name of blanks and dots alone: refused in the file system model's words, and the user
// chooses again.
void refuseName(QWidget *parent, const QString &caption, const QString &path)
{
    CPrompt::warning(parent, caption,
        QCoreApplication::translate("QFileSystemModel",
            "<b>The name \"%1\" cannot be used.</b><p>Try using another name, with fewer characters or no "
            "punctuation marks.")
            .arg(path.mid(fileNameStart(path)).toHtmlEscaped()));
}

// The dialog's own replace question covers a name it completes with the extension itself; one
// whose final name is another ("a.txt", "a.", "a.swk ", or "a" beside "a.SWK") is asked about
// by getSaveFileName, under its final name, so the dialog asks nothing about a file that is not
// written.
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
        // The name as typed: without a default suffix the dialog completes nothing.
        setDefaultSuffix(QString());
        const QString typed = selectedFiles().value(0);
        if (!m_extension.isEmpty() && !typed.isEmpty() && !QFileInfo(typed).isDir()) {
            if (CFileDialog::withExtension(typed, m_extension).isEmpty()) {
                setDefaultSuffix(m_extension);
                refuseName(this, windowTitle(), typed);
                return;
            }
            // The dialog would put the extension after the blanks or the dot: the name is taken
            // as typed and cleaned afterwards.
            if (withoutTrailingBlanksAndDots(typed) != typed) {
                setOption(DontConfirmOverwrite, true);
                QFileDialog::accept();
                return;
            }
        }
        setDefaultSuffix(m_extension);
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
        if (name.isEmpty()) {
            refuseName(parent, caption, confirmed);
            start = QFileInfo(confirmed).absolutePath();
            continue;
        }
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
    const QString trimmed = withoutTrailingBlanksAndDots(name);
    QString base = trimmed;
    if (base.endsWith(ending, Qt::CaseInsensitive))
        base.chop(ending.size());
    // Else the extension alone would be the name: a hidden file no open box lists.
    if (withoutTrailingBlanksAndDots(base).size() == fileNameStart(name))
        return QString();
    return existingSpelling(trimmed.size() == base.size() ? trimmed + ending : trimmed, base.size());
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
