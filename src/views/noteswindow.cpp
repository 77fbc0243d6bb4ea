/*
 * Runs a rich-text note window: it fills a formatting bar, applies the bar's choices to the
 * editor, and saves, loads and prints the note. The constructor builds the controls, and
 * initWindow must follow before loading, because saved names are looked up in the lists it fills.
 * The bar's boxes and buttons, with the two colour members and m_alignment, are the record of the
 * chosen format, and setToChosenTextAttributes pushes that record into the editor. Loading and
 * emptying the note both end in that call. Resources the text asks for pass through one scheme
 * check, shared by the editor and its document.
 */
#include "views/noteswindow.h"

#include "shell/prompt.h"
#include "shell/windowsmanager.h"
#include "ui_noteswindow.h"

#include <QCloseEvent>
#include <QColorDialog>
#include <QComboBox>
#include <QDataStream>
#include <QFile>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QStyleOptionComboBox>

namespace
{
const QString TextColorImage = QStringLiteral(":/images/notes/foreground-color_normal.png");
const QString BackgroundColorImage = QStringLiteral(":/images/notes/background-color_normal.png");
// A QRect made from two points includes both corners, so 7 to 17 is 11 pixels each way, as is 12
// to 22 below.
const QRect TextSwatch(QPoint(7, 7), QPoint(17, 17));
const QRect BackgroundSwatch(QPoint(12, 12), QPoint(22, 22));
// Indexed by the row of the alignment box, so the order must match the icons added in initWindow.
// The row is also what gets saved, so reordering would change the meaning of stored notes.
const int Alignments[3] = { int(Qt::AlignLeft), int(Qt::AlignCenter), int(Qt::AlignRight) };

// The widths must match what loadFromFile reads back: a 16-bit tag, then three 32-bit numbers.
// Alpha isn't written.
void writeColor(QDataStream &out, qint16 tag, const QColor &c)
{
    out << tag << qint32(c.red()) << qint32(c.green()) << qint32(c.blue());
}

// The window look's style sheet draws its own arrow box, for which the box's size hint leaves
// too little room: "12" showed cut. The box is made as wide as its widest entry needs in the
// font and style it has now, the arrow box and frame measured by the style itself.
void fitToEntries(QComboBox *box)
{
    int widest = 0;
    const QFontMetrics metrics(box->font());
    for (int i = 0; i < box->count(); ++i)
        widest = qMax(widest, metrics.horizontalAdvance(box->itemText(i)));
    QStyleOptionComboBox option;
    option.initFrom(box);
    // Only the difference between this rectangle and the edit field matters, so it is merely made
    // large enough for the style to lay out its parts. If a 200-wide box has a 170-wide field,
    // arrow and frame take 30; with a widest entry of 60 and 6 to spare, the minimum width becomes
    // 96.
    option.rect = QRect(0, 0, qMax(box->width(), 200), qMax(box->height(), 30));
    const QRect field = box->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, box);
    // The label is drawn a pixel in from each side of the field; a blank's width to spare.
    const int spare = 2 + metrics.horizontalAdvance(QLatin1Char(' '));
    box->setMinimumWidth(option.rect.width() - field.width() + widest + spare);
}
} // namespace

bool isAllowedNoteResource(const QUrl &name)
{
    // A relative path has an empty scheme, so it is refused like file: or http:.
    const QString scheme = name.scheme().toLower();
    return scheme == QLatin1String("data") || scheme == QLatin1String("qrc");
}

namespace
{
QVariant loadBuiltIn(const QUrl &name)
{
    // Turns the URL into a Qt resource path: qrc:/a.png has the path /a.png and is opened as
    // :/a.png. A file that can't be opened gives an empty QVariant, the same answer as a refused
    // name.
    QFile file(QLatin1Char(':') + name.path());
    if (!file.open(QIODevice::ReadOnly))
        return QVariant();
    return file.readAll();
}
} // namespace

CNoteTextEdit::CNoteTextEdit(QWidget *parent)
    : QTextEdit(parent)
{
    // Set before any text goes in, because the text lives in the document. The editor is its
    // parent, so the two are destroyed together.
    setDocument(new CNoteDocument(this));
}

QVariant CNoteTextEdit::loadResource(int type, const QUrl &name)
{
    if (!isAllowedNoteResource(name))
        return QVariant();
    if (name.scheme().toLower() == QLatin1String("qrc"))
        return loadBuiltIn(name);
    // Only data: URLs get this far; the two checks above have dealt with the rest.
    return QTextEdit::loadResource(type, name);
}

QVariant CNoteDocument::loadResource(int type, const QUrl &name)
{
    // The same rule as in the editor, for requests that reach the document directly.
    if (!isAllowedNoteResource(name))
        return QVariant();
    if (name.scheme().toLower() == QLatin1String("qrc"))
        return loadBuiltIn(name);
    return QTextDocument::loadResource(type, name);
}

std::function<QColor(QWidget *, QColor)> cnoteswindow::s_chooseColor = [](QWidget *parent, QColor initial) {
    QColorDialog dialog(initial, parent);
    QFont font = dialog.font();
    font.setPointSize(10);
    dialog.setFont(font);
    dialog.exec();
    return dialog.currentColor();
};

std::function<bool(QWidget *, QPrinter *)> cnoteswindow::s_acceptPrint = [](QWidget *parent, QPrinter *printer) {
    // The dialog writes the user's choices into the caller's printer, so the same object must then
    // be used for printing.
    QPrintDialog dialog(printer, parent);
    return dialog.exec() == QDialog::Accepted;
};

cnoteswindow::cnoteswindow(QWidget *parent, Qt::WindowFlags flags)
    : CSorvantaWindow(parent, flags)
    , ui(new Ui_cnoteswindow)
{
    buildForm();
    setWindowTitle(tr("Notes"));
    QPalette palette = this->palette();
    palette.setColor(QPalette::All, QPalette::Window, Qt::white);
    setPalette(palette);
    // Without this the white Window colour set above would not be filled in by Qt for a child
    // widget.
    setAutoFillBackground(true);
}

cnoteswindow::~cnoteswindow()
{
    // Frees only the struct of pointers; the controls belong to the form's widget tree. The
    // destructor sits here because the header only forward-declares the type.
    delete ui;
}

void cnoteswindow::buildForm()
{
    auto *form = new QWidget(this);
    ui->setupUi(form);
    // Copies of the form's pointers, null until this runs, so the other methods can use the
    // controls without going through ui.
    cb_fontFamilies = ui->cb_fontFamilies;
    cb_fontSize = ui->cb_fontSize;
    cb_textAlignment = ui->cb_textAlignment;
    btn_textBackgroundColor = ui->btn_textBackgroundColor;
    btn_textColor = ui->btn_textColor;
    btn_printPreview = ui->btn_printPreview;
    btn_bold = ui->btn_bold;
    btn_italic = ui->btn_italic;
    btn_underlined = ui->btn_underlined;
    textEdit = ui->textEdit;
    setWidget(form);
}

void cnoteswindow::initWindow()
{
    // A close that is accepted deletes the window, so no pointer to it may be used afterwards.
    setAttribute(Qt::WA_DeleteOnClose);
    textEdit->setAcceptDrops(false);
    setWindowIcon(QIcon(QStringLiteral(":/images/transperentIcon.png")));
    // A fixed list, the same on every machine: the system's own families carry foundry tags
    // ("C059 [UKWN]"), and a family a machine lacks is drawn with its nearest match.
    cb_fontFamilies->addItems({ QStringLiteral("Arial"), QStringLiteral("Comic Sans MS"), QStringLiteral("Courier New"),
        QStringLiteral("Georgia"), QStringLiteral("Tahoma"), QStringLiteral("Times New Roman"),
        QStringLiteral("Trebuchet MS"), QStringLiteral("Verdana") });
    // Chosen after the entries are in, since a box that isn't editable can only show an entry it
    // holds.
    cb_fontFamilies->setCurrentText(QStringLiteral("Arial"));
    for (int size : { 8, 9, 10, 11, 12, 14, 16, 18, 20, 22, 24, 26, 28, 36, 48, 72 })
        cb_fontSize->addItem(QString::number(size));
    cb_fontSize->setCurrentText(QStringLiteral("12"));
    // The size hints follow the entries; the window look's arrow box is allowed for below.
    cb_fontFamilies->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    cb_fontSize->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    // Rows 0, 1 and 2 must stay left, center and right, as in Alignments.
    cb_textAlignment->addItem(QIcon(QStringLiteral(":/images/notes/Align-left_normal.png")), QString());
    cb_textAlignment->addItem(QIcon(QStringLiteral(":/images/notes/Align-center_normal.png")), QString());
    cb_textAlignment->addItem(QIcon(QStringLiteral(":/images/notes/Align-right_normal.png")), QString());
    m_textColor = Qt::black;
    m_backgroundColor = Qt::transparent;
    m_alignment = Qt::AlignLeft;
    // Gives the empty editor its starting format and also makes the first textChanged connection.
    setToChosenTextAttributes();

    // The boxes' signals fire only when the user picks an entry, while toggled also fires when
    // code changes a button. So loading a note reaches the bold, italic and underline slots at
    // once, but must apply family, size and alignment itself.
    connect(cb_fontFamilies, &QComboBox::textActivated, this,
        &cnoteswindow::on_cb_fontFamilies_activated);
    connect(cb_fontSize, &QComboBox::textActivated, this,
        &cnoteswindow::on_cb_fontSize_activated);
    connect(btn_bold, &QPushButton::toggled, this, &cnoteswindow::on_btn_bold_toggled);
    connect(btn_italic, &QPushButton::toggled, this, &cnoteswindow::on_btn_italic_toggled);
    connect(btn_underlined, &QPushButton::toggled, this, &cnoteswindow::on_btn_underlined_toggled);
    connect(cb_textAlignment, QOverload<int>::of(&QComboBox::activated), this,
        &cnoteswindow::on_cb_textAlignment_activated);
    connect(btn_textColor, &QPushButton::clicked, this, &cnoteswindow::on_btn_textColor_clicked);
    connect(btn_textBackgroundColor, &QPushButton::clicked, this, &cnoteswindow::on_btn_textBackgroundColor_clicked);
    connect(btn_printPreview, &QPushButton::clicked, this, &cnoteswindow::on_btn_printPreview_clicked);
    redrawColorButtons();

    setWindowLook(this, true);
    // Pressed, hover and checked rules weigh the same, so the last match wins: a checked button
    // keeps its tint under the mouse because the checked rule comes last.
    const QString style = QStringLiteral(
        "QPushButton:pressed { background-color: white; color: black; }"
        "QPushButton { background-color: rgb(255,255,255); color: black; }"
        "QPushButton:hover { background-color: rgb(255,255,255); color: black; }"
        "QPushButton:disabled { background-color: rgb(170,170,170); color: white; }"
        "QPushButton:checked { background-color: rgb(240,240,255); color: black; }");
    for (QPushButton *button : { btn_bold, btn_italic, btn_underlined })
        button->setStyleSheet(style);
    // Measured after setWindowLook, because its style decides how much room the arrow takes. The
    // filter repeats the measuring when font or style changes later.
    for (QComboBox *box : { cb_fontFamilies, cb_fontSize }) {
        fitToEntries(box);
        box->installEventFilter(this);
    }
}

bool cnoteswindow::eventFilter(QObject *watched, QEvent *event)
{
    const bool look = event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange;
    // The cast holds because watched has just been compared with the two boxes. The event is still
    // passed on below, so the box handles the change as well.
    if (look && (watched == cb_fontFamilies || watched == cb_fontSize))
        fitToEntries(static_cast<QComboBox *>(watched));
    return CSorvantaWindow::eventFilter(watched, event);
}

void cnoteswindow::SetText(QString &text)
{
    // QTextEdit guesses the format from the content: text that looks like HTML is read as rich
    // text, anything else as plain text.
    textEdit->setText(text);
}

void cnoteswindow::redo()
{
    textEdit->redo();
}

void cnoteswindow::undo()
{
    textEdit->undo();
}

void cnoteswindow::cut()
{
    textEdit->cut();
}

void cnoteswindow::copy()
{
    textEdit->copy();
}

void cnoteswindow::paste()
{
    textEdit->paste();
}

int cnoteswindow::saveToFile(QDataStream *stream)
{
    CSorvantaWindow::saveToFile(stream);
    QDataStream &out = *stream;
    // Each field is a 16-bit tag followed by its value in the type loadFromFile expects. For
    // example, right alignment is written as TagAlignment and then a 32-bit 2.
    out << qint16(TagHtml) << textEdit->toHtml();
    out << qint16(TagFamily) << cb_fontFamilies->currentText();
    out << qint16(TagSize) << cb_fontSize->currentText();
    out << qint16(TagBold) << btn_bold->isChecked();
    out << qint16(TagItalic) << btn_italic->isChecked();
    out << qint16(TagUnderline) << btn_underlined->isChecked();
    writeColor(out, TagTextColor, m_textColor);
    writeColor(out, TagBackgroundColor, m_backgroundColor);
    out << qint16(TagAlignment) << qint32(cb_textAlignment->currentIndex());
    // Must come last: the reader stops at this tag and reports a block without it as truncated.
    out << qint16(TagBlockEnd);
    return 0;
}

void cnoteswindow::setComboText(QComboBox *box, const QString &text)
{
    // An entry the list lacks leaves the selection alone: a stored size of "13" keeps the "12"
    // chosen in initWindow.
    const int index = box->findText(text);
    if (index >= 0)
        box->setCurrentIndex(index);
}

int cnoteswindow::loadFromFile(QDataStream *stream)
{
    QDataStream &in = *stream;
    // Every read is checked: a block cut short ends the reading with LoadTruncated.
    auto ok = [&in] { return in.status() == QDataStream::Ok; };
    for (;;) {
        // Also catches a value that failed to read in the previous round, since its case only
        // breaks out of the switch. Reaching the end of the data before TagBlockEnd counts as
        // truncated too.
        if (!ok() || in.atEnd())
            return LoadTruncated;
        qint16 tag = 0;
        in >> tag;
        if (!ok())
            return LoadTruncated;
        if (tag == TagBlockEnd)
            break;
        switch (tag) {
        case TagBegin:
            CSorvantaWindow::loadFromFile(stream);
            break;
        case TagHtml: {
            QString html;
            in >> html;
            // Values are read into locals and used only if the read succeeded, so half a string
            // never replaces the note.
            if (ok())
                textEdit->setHtml(html);
            break;
        }
        case TagFamily:
        case TagSize: {
            QString text;
            in >> text;
            // Changes only the box; the editor gets the family and size from
            // setToChosenTextAttributes after the loop.
            if (ok())
                setComboText(tag == TagFamily ? cb_fontFamilies : cb_fontSize, text);
            break;
        }
        case TagBold:
        case TagItalic:
        case TagUnderline: {
            bool on = false;
            in >> on;
            // If this changes the button's state, toggled fires and the slot formats the text at
            // once.
            if (ok())
                (tag == TagBold ? btn_bold : tag == TagItalic ? btn_italic : btn_underlined)->setChecked(on);
            break;
        }
        case TagTextColor:
        case TagBackgroundColor: {
            qint32 r = 0, g = 0, b = 0;
            in >> r >> g >> b;
            if (!ok())
                break;
            // QColor makes an invalid colour from numbers outside 0 to 255, so they are brought
            // into range first: 300 becomes 255 and -5 becomes 0.
            const QColor colour(std::clamp(r, 0, 255), std::clamp(g, 0, 255), std::clamp(b, 0, 255));
            if (tag == TagTextColor)
                m_textColor = colour;
            else
                // A transparent background is stored as 0,0,0.
                m_backgroundColor = (r == 0 && g == 0 && b == 0) ? QColor(Qt::transparent) : colour;
            break;
        }
        case TagAlignment: {
            qint32 index = 0;
            in >> index;
            if (!ok())
                break;
            if (index >= 0 && index < cb_textAlignment->count())
                cb_textAlignment->setCurrentIndex(index);
            // Called by hand because setCurrentIndex doesn't emit activated. An index outside the
            // table leaves m_alignment as it was.
            on_cb_textAlignment_activated(index);
            break;
        }
        default:
            break;
        }
    }
    // Runs once the whole block is in, so the format no longer depends on which fields came before
    // the HTML. The button icons follow, as the cases above set the colours without repainting
    // them.
    setToChosenTextAttributes();
    redrawColorButtons();
    return 0;
}

void cnoteswindow::on_cb_fontFamilies_activated(const QString &family)
{
    // Applies to the selected text or, with none, to what is typed next. Focus then goes back to
    // the editor so that typing can go on.
    textEdit->setFontFamily(family);
    textEdit->setFocus();
}

void cnoteswindow::on_cb_fontSize_activated(const QString &size)
{
    // Text that isn't a number gives 0, which the check below drops.
    const int points = size.toInt(nullptr, 10);
    if (points > 0)
        textEdit->setFontPointSize(points);
    textEdit->setFocus();
}

void cnoteswindow::on_btn_bold_toggled(bool on)
{
    textEdit->setFontWeight(on ? 75 : 50);
    textEdit->setFocus();
}

void cnoteswindow::on_btn_italic_toggled(bool on)
{
    textEdit->setFontItalic(on);
    textEdit->setFocus();
}

void cnoteswindow::on_btn_underlined_toggled(bool on)
{
    textEdit->setFontUnderline(on);
    textEdit->setFocus();
}

void cnoteswindow::on_cb_textAlignment_activated(int index)
{
    // The bound is the length of Alignments; -1, the index of a box with no selection, is ignored
    // as well.
    if (index >= 0 && index < 3) {
        m_alignment = Alignments[index];
        textEdit->setAlignment(Qt::Alignment(m_alignment));
    }
    textEdit->setFocus();
}

void cnoteswindow::on_btn_textColor_clicked()
{
    // Starts from the colour at the cursor, which may differ from m_textColor, the last one
    // chosen. An invalid answer leaves text, member and icon as they were.
    const QColor colour = s_chooseColor(this, textEdit->textColor());
    if (colour.isValid()) {
        textEdit->setTextColor(colour);
        // Set before the icon is redrawn, because setBtnTextColorImage paints with this member.
        m_textColor = colour;
        setBtnTextColorImage(QImage(TextColorImage));
    }
    textEdit->setFocus();
}

void cnoteswindow::on_btn_textBackgroundColor_clicked()
{
    const QColor colour = s_chooseColor(this, textEdit->textBackgroundColor());
    if (colour.isValid()) {
        textEdit->setTextBackgroundColor(colour);
        // As with the text colour, the member comes first: the icon is painted from it, and it is
        // the value that gets saved.
        m_backgroundColor = colour;
        setBtnBackgourndTextColorImage(QImage(BackgroundColorImage));
    }
    textEdit->setFocus();
}

void cnoteswindow::on_btn_printPreview_clicked()
{
    onNotesPrintPreview();
}

void cnoteswindow::onNotesPrintPreview()
{
    // The printer lives only for this call: the dialog sets it up and printOn uses it before it
    // goes.
    QPrinter printer(QPrinter::HighResolution);
    if (s_acceptPrint(this, &printer))
        printOn(&printer);
}

void cnoteswindow::printOn(QPrinter *printer)
{
    textEdit->print(printer);
}

void cnoteswindow::onTextChanged()
{
    // Emptying the note can lose the typing format, so the bar's choices are put back before the
    // next character is typed.
    if (textEdit->toPlainText().isEmpty())
        setToChosenTextAttributes();
    notifyHasNewDataToSave();
}

void cnoteswindow::setToChosenTextAttributes()
{
    // The calls below can themselves emit textChanged. On an empty note onTextChanged would then
    // call this method again without end, and would report new data though nobody typed. On the
    // first call the handle is empty and this does nothing.
    disconnect(m_textChanged);
    on_cb_fontFamilies_activated(cb_fontFamilies->currentText());
    on_cb_fontSize_activated(cb_fontSize->currentText());
    on_btn_bold_toggled(btn_bold->isChecked());
    on_btn_italic_toggled(btn_italic->isChecked());
    on_btn_underlined_toggled(btn_underlined->isChecked());
    textEdit->setTextBackgroundColor(m_backgroundColor);
    textEdit->setTextColor(m_textColor);
    textEdit->setAlignment(Qt::Alignment(m_alignment));
    // Keeps the new handle, since the next call needs it to break this connection.
    m_textChanged = connect(textEdit, &QTextEdit::textChanged, this, &cnoteswindow::onTextChanged);
}

QImage cnoteswindow::drawBackgroundColorForImage(QImage image, QColor colour, QRect rect)
{
    QImage result(image.size(), QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels, so it is cleared first. The colour goes on next and the
    // icon last, which lets the colour show only where the icon is transparent.
    result.fill(Qt::transparent);
    QPainter painter(&result);
    // A width or height of -1 means that of the image: a rectangle at 0,0 with size -1 by -1 fills
    // all of a 24 by 24 icon. A size of 0 paints no colour.
    const int w = rect.width() == -1 ? image.width() : rect.width();
    const int h = rect.height() == -1 ? image.height() : rect.height();
    if (w != 0 && h != 0)
        painter.fillRect(QRect(rect.topLeft(), QSize(w, h)), colour);
    painter.drawImage(0, 0, image);
    return result;
}

void cnoteswindow::setBtnTextColorImage(QImage image)
{
    btn_textColor->setIcon(QPixmap::fromImage(drawBackgroundColorForImage(image, m_textColor, TextSwatch)));
}

void cnoteswindow::setBtnBackgourndTextColorImage(QImage image)
{
    btn_textBackgroundColor->setIcon(
        QPixmap::fromImage(drawBackgroundColorForImage(image, m_backgroundColor, BackgroundSwatch)));
}

void cnoteswindow::redrawColorButtons()
{
    setBtnTextColorImage(QImage(TextColorImage));
    setBtnBackgourndTextColorImage(QImage(BackgroundColorImage));
}

void cnoteswindow::closeEvent(QCloseEvent *event)
{
    // Asks only if there is a windows manager, it reports unsaved data and the note has text;
    // otherwise the window closes without a question.
    if (m_pWindowsManager && m_pWindowsManager->hasDataToSave() && !textEdit->toPlainText().isEmpty()) {
        const auto answer = CPrompt::question(m_pWindowsManager, tr("Quvarin"),
            tr("Note is not saved. Are you sure you want to close this note now?"),
            QMessageBox::Yes | QMessageBox::No, QMessageBox::NoButton);
        if (answer == QMessageBox::No) {
            // An ignored close event keeps the window open, and returning here keeps the base
            // class from handling it.
            event->ignore();
            return;
        }
    }
    CSorvantaWindow::closeEvent(event);
}
