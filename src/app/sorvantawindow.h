#pragma once

#include <QMdiSubWindow>
#include <QRect>
#include <QString>

class CSorvantaSignals;
class CWindowsManager;
class MainWindow;
class QDataStream;

// Base of every work window in the workspace: one look, the 20-pixel grid, the title and
// geometry block of the workspace file, and the notice that the workspace has changed.
class CSorvantaWindow : public QMdiSubWindow
{
    Q_OBJECT
public:
    // Tags of the window block; each is written as a qint16.
    enum WindowBlockTag : qint16 {
        TagBegin = 1113,
        TagTitle = 1100,
        TagX = 1101,
        TagY = 1102,
        TagWidth = 1103,
        TagHeight = 1104,
        TagEnd = 1114,
    };
    // loadFromFile: the stream ended before the end tag.
    static constexpr int LoadTruncated = -4;
    static constexpr int GridStep = 20;

    // The parent is normally the workspace manager; the research window is given the main window.
    explicit CSorvantaWindow(QWidget *parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());
    ~CSorvantaWindow() override;

    virtual void initWindow();
    virtual int GetTitleBarHeight();
    // Writes the window block; always 0.
    virtual int saveToFile(QDataStream *stream);
    // Reads the rest of a window block whose begin tag the caller has read; 0 or LoadTruncated.
    virtual int loadFromFile(QDataStream *stream);

    // The area below the title bar, in the window's own coordinates.
    QRect getInternalRect();
    void notifyHasNewDataToSave();

    // White background (unless kept) and the program's push-button and combo-box style sheets.
    static void setWindowLook(QWidget *widget, bool keepBackground);
    static const QString &pushButtonStyleSheet();
    static const QString &comboBoxStyleSheet();

    // The block as saveToFile writes it, for any title and geometry.
    static void writeWindowBlock(QDataStream &stream, const QString &title, const QRect &geometry);

    // Null when the parent is not the workspace manager.
    CWindowsManager *windowsManager() const { return m_pWindowsManager; }

protected:
    void moveEvent(QMoveEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

    CWindowsManager *m_pWindowsManager;

private:
    bool alignToGrid() const;
    MainWindow *mainWindow() const;
    CSorvantaSignals *signalHub() const;
};
