#pragma once

#include <QString>
#include <QStringList>

class QWidget;

// The one way the program asks for file and folder names: save name, open name, several open
// names and a folder. The default shows a QFileDialog; tests install a backend that answers
// from a script.
class CFileDialog
{
public:
    enum Kind { SaveName, OpenName, OpenNames, Folder };

    struct Request {
        Kind kind;
        QWidget *parent;
        QString caption;
        QString startPath;
        // Empty for a folder.
        QString filter;
        // For a save name: the extension, without the dot, that a name typed without one gets;
        // empty for none.
        QString extension;
    };

    virtual ~CFileDialog() = default;
    // The chosen names; empty when the user cancelled. Save, open and folder give at most one.
    virtual QStringList ask(const Request &request);

    // Installs a backend (null restores the file dialogs); returns the previous one.
    static CFileDialog *setBackend(CFileDialog *backend);

    static QString getSaveFileName(
        QWidget *parent, const QString &caption, const QString &startPath, const QString &filter);
    // The same, the answer ending in "." and the extension: a name typed without it gets it. An
    // existing file of that final name is replaced only once the user said so; a name of
    // blanks and dots alone is refused and the dialog comes again.
    static QString getSaveFileName(QWidget *parent, const QString &caption, const QString &startPath,
        const QString &filter, const QString &extension);
    // The name without blanks and dots at its end, then with "." and the extension appended
    // unless it already ends with them, in any case: the open filters and the readers go by
    // that ending. When no file of that name exists but one that differs only in the case of
    // the extension does, that file's name: it is the file the user means. Empty when nothing
    // but blanks and dots would stand before the extension.
    static QString withExtension(const QString &name, const QString &extension);
    static QString getOpenFileName(
        QWidget *parent, const QString &caption, const QString &startPath, const QString &filter);
    static QStringList getOpenFileNames(
        QWidget *parent, const QString &caption, const QString &startPath, const QString &filter);
    static QString getExistingDirectory(QWidget *parent, const QString &caption, const QString &startPath);

private:
    static QStringList show(const Request &request);
};
