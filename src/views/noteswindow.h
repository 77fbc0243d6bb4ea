#pragma once

#include "app/sorvantawindow.h"

#include <QColor>
#include <QImage>
#include <QTextDocument>
#include <QTextEdit>
#include <functional>

class QComboBox;
class QPrinter;
class QPushButton;
class Ui_cnoteswindow;

// Notes come from workspace files that anyone may have written: their rich text loads only
// embedded (data:) and built-in (qrc:) resources, never files or relative paths.
bool isAllowedNoteResource(const QUrl &name);

class CNoteTextEdit : public QTextEdit
{
    Q_OBJECT
public:
    explicit CNoteTextEdit(QWidget *parent = nullptr);
    QVariant loadResource(int type, const QUrl &name) override;
};

// The note's document; without it the document would read a file the editor declined.
class CNoteDocument : public QTextDocument
{
    Q_OBJECT
public:
    using QTextDocument::QTextDocument;

protected:
    QVariant loadResource(int type, const QUrl &name) override;
};

// The "Notes" work window: one rich-text note with a small formatting tool bar. Its block of
// the workspace file holds the note as HTML and the tool bar's state.
class cnoteswindow : public CSorvantaWindow
{
    Q_OBJECT
public:
    enum Tag : qint16 {
        TagBlockEnd = 1110,
        TagHtml = 1300,
        TagFamily = 1301,
        TagSize = 1302,
        TagBold = 1303,
        TagItalic = 1304,
        TagUnderline = 1305,
        TagTextColor = 1306,
        TagBackgroundColor = 1307,
        TagAlignment = 1308,
    };

    explicit cnoteswindow(QWidget *parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());
    ~cnoteswindow() override;

    void initWindow() override;
    int saveToFile(QDataStream *stream) override;
    int loadFromFile(QDataStream *stream) override;

    void SetText(QString &text);
    void redo();
    void undo();
    void cut();
    void copy();
    void paste();

    // Seams of the two dialogs: the colour chooser (an invalid colour means cancelled) and the
    // print dialog (false means cancelled). Tests replace them.
    static std::function<QColor(QWidget *parent, QColor initial)> s_chooseColor;
    static std::function<bool(QWidget *parent, QPrinter *printer)> s_acceptPrint;

    static QImage drawBackgroundColorForImage(QImage image, QColor colour, QRect rect);
    void setBtnTextColorImage(QImage image);
    void setBtnBackgourndTextColorImage(QImage image);
    void printOn(QPrinter *printer);

    // The form's controls, named as in the form.
    Ui_cnoteswindow *ui;
    QComboBox *cb_fontFamilies = nullptr;
    QComboBox *cb_fontSize = nullptr;
    QComboBox *cb_textAlignment = nullptr;
    QPushButton *btn_textBackgroundColor = nullptr;
    QPushButton *btn_textColor = nullptr;
    QPushButton *btn_printPreview = nullptr;
    QPushButton *btn_bold = nullptr;
    QPushButton *btn_italic = nullptr;
    QPushButton *btn_underlined = nullptr;
    CNoteTextEdit *textEdit = nullptr;

    QColor m_textColor;
    QColor m_backgroundColor;
    int m_alignment = Qt::AlignLeft;

public slots:
    void on_cb_fontFamilies_activated(const QString &family);
    void on_cb_fontSize_activated(const QString &size);
    void on_btn_bold_toggled(bool on);
    void on_btn_italic_toggled(bool on);
    void on_btn_underlined_toggled(bool on);
    void on_cb_textAlignment_activated(int index);
    void on_btn_textColor_clicked();
    void on_btn_textBackgroundColor_clicked();
    void on_btn_printPreview_clicked();
    void onNotesPrintPreview();
    void onTextChanged();
    void setToChosenTextAttributes();

protected:
    void closeEvent(QCloseEvent *event) override;
    // Keeps the font boxes wide enough for their entries when their font or style changes.
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildForm();
    void redrawColorButtons();
    void setComboText(QComboBox *box, const QString &text);
    QMetaObject::Connection m_textChanged;
};
