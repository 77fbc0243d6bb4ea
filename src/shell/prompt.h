#pragma once

#include <QColor>
#include <QMessageBox>
#include <QString>

// The one way the shell asks the user something: information, warning, critical, question and
// about boxes. The default shows a QMessageBox; tests install a backend that answers from a script.
class CPrompt
{
public:
    enum Kind { Information, Warning, Critical, Question, About };

    struct Request {
        Kind kind;
        QString title;
        QString text;
        QMessageBox::StandardButtons buttons;
        QMessageBox::StandardButton defaultButton;
    };

    virtual ~CPrompt() = default;
    virtual QMessageBox::StandardButton ask(QWidget *parent, const Request &request);
    // A colour dialog on `initial`; returns its current colour however it was closed.
    virtual QColor askColor(QWidget *parent, const QColor &initial);

    // Installs a backend (null restores the message boxes); returns the previous one.
    static CPrompt *setBackend(CPrompt *backend);

    static QMessageBox::StandardButton information(QWidget *parent, const QString &title, const QString &text,
        QMessageBox::StandardButtons buttons = QMessageBox::Ok,
        QMessageBox::StandardButton defaultButton = QMessageBox::NoButton);
    static QMessageBox::StandardButton warning(QWidget *parent, const QString &title, const QString &text,
        QMessageBox::StandardButtons buttons = QMessageBox::Ok,
        QMessageBox::StandardButton defaultButton = QMessageBox::NoButton);
    static QMessageBox::StandardButton critical(QWidget *parent, const QString &title, const QString &text,
        QMessageBox::StandardButtons buttons = QMessageBox::Ok,
        QMessageBox::StandardButton defaultButton = QMessageBox::NoButton);
    static QMessageBox::StandardButton question(QWidget *parent, const QString &title, const QString &text,
        QMessageBox::StandardButtons buttons = QMessageBox::Yes | QMessageBox::No,
        QMessageBox::StandardButton defaultButton = QMessageBox::NoButton);

    // An about box: a title, a text and an OK button.
    static void about(QWidget *parent, const QString &title, const QString &text);

    static QColor color(QWidget *parent, const QColor &initial);

private:
    static QMessageBox::StandardButton show(QWidget *parent, const Request &request);
};
