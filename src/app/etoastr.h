#pragma once

#include <QColor>
#include <QFrame>
#include <QMainWindow>
#include <QPointer>
#include <QPropertyAnimation>
#include <QString>
#include <QVector>

class QTimer;

namespace Ui
{
class Toastr;
}

// A toast: a rounded frame with an optional icon and a wrapped text that slides in from one edge
// of its parent, stays for TIMEOUT ms and slides out, or goes at once when clicked. Toasts shown
// together stack along their edge and close ranks when one leaves.
class EToastr : public QFrame
{
    Q_OBJECT
    Q_PROPERTY(float popupOpacity READ getPopupOpacity WRITE setPopupOpacity)
    Q_PROPERTY(float timelapse READ getTimelapse WRITE setTimelapse)
public:
    enum TOASTR_DIRECTION : int { RIGHT = 0, TOP = 1, BOTTOM = 2, LEFT = 3 };
    enum TOASTR_STYLE : int { MESSAGE = 0, CHECK = 1, WARNING = 2, INFO = 3, SHIELD = 4 };

    // Toasts shown and not yet quit, in the order of their show calls.
    static QVector<EToastr *> vectorToastr;
    static int COUNT_TOASTR;
    // Display time of every toast, ms; 0 keeps toasts until clicked or quit.
    static int TIMEOUT;

    // The parent is the main window; without one the toast floats over the primary screen.
    explicit EToastr(QWidget *parent = nullptr, bool showIcon = false);
    ~EToastr() override;

    // Hides the toast, takes it off the stack and re-stacks the others at once. Runs once.
    void Quit();

    void setText(const QString &text);
    void setDuration(unsigned int ms);
    void setShowDuration(unsigned int ms);
    void setHideDuration(unsigned int ms);
    void setIcon(const QPixmap &pixmap);
    void setBackgroundColor(const QString &colorName);
    void setOpacity(unsigned int alpha);
    void setTextColor(const QString &color);
    void setStyle(TOASTR_STYLE style);

    void setPopupOpacity(float opacity);
    float getPopupOpacity() const { return m_popupOpacity; }
    void setTimelapse(float value);
    float getTimelapse() const { return m_timelapse; }

    QRect getParentGeometry() const;
    bool parentIsDesktop() const { return !m_pParentWindow; }
    void calculateStartXY(QRect current, TOASTR_DIRECTION direction, QRect &result) const;
    QPropertyAnimation *createAnimation(QPoint start, QPoint end);
    void moveCustom(QPoint point, bool slide);
    int getCurrentIndex() const;
    static void deleteFromList(EToastr *toast);
    void updateLocations();
    static void All_updateLocations();

    // Where the toast rests at stack index `index`, and where its slide-out ends from `from`.
    QPoint restPosition(int index) const;
    QPoint slideOutEnd(QPoint from) const;

    bool isHiding() const { return m_hiding; }
    TOASTR_DIRECTION direction() const { return m_direction; }
    QColor backgroundColor() const { return m_backgroundColor; }
    int opacity() const { return m_opacity; }

    QSize sizeHint() const override;

public slots:
    void show(TOASTR_DIRECTION direction);
    void SlotParentResized(QResizeEvent *event);
    void SlotParentMoved(QMoveEvent *event);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void enterEvent(QEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private slots:
    void hideAnimation();
    void hide();

private:
    QPointer<QWidget> m_pParentWindow;
    bool m_hiding = false;
    Ui::Toastr *ui;
    QTimer *m_pHideTimer = nullptr;
    int m_showDuration = 150;
    int m_hideDuration = 500;
    int m_moveDuration = 350;
    TOASTR_DIRECTION m_direction = RIGHT;
    QPropertyAnimation m_timelapseAnimation;
    QPointer<QPropertyAnimation> m_pHideAnimation;
    float m_popupOpacity = 1.0f;
    float m_timelapse = 1.0f;
    QColor m_backgroundColor = QColor(Qt::gray);
    QString m_textColor = QStringLiteral("#000000");
    int m_opacity = 200;
    QColor m_checkColor = QColor(117, 182, 117, 200);
    QColor m_shieldColor = QColor(203, 94, 89, 200);
    QColor m_warningColor = QColor(249, 171, 53, 200);
    QColor m_infoColor = QColor(88, 173, 196, 200);
    QColor m_messageColor = QColor(0, 0, 0, 200);
    bool m_showIcon;
    bool m_quit = false;
};

// A main window that announces its resizes and moves as signals.
class EWidget : public QMainWindow
{
    Q_OBJECT
public:
    explicit EWidget(QMainWindow *parent = nullptr);

signals:
    void resizeEvent(QResizeEvent *event) override;
    void moveEvent(QMoveEvent *event) override;
};
