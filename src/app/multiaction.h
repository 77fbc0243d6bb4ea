#pragma once

#include <QAction>
#include <QIcon>
#include <QPointer>

// The command an action stands for. Keys need not be unique: the tool bars of the work windows
// share values that nothing looks up.
enum MultiActionKeyType : int {
    MA_NONE = 0,
    MA_OPEN = 1,
    MA_SAMPLES = 2,
    MA_FACEBOOK = 3,
    MA_EMAIL = 4,
    MA_TERRANODE_SHARE = 5,
    MA_ABOUT = 6,
    MA_NEW = 7,
    MA_SAVE = 8,
    MA_SAVE_AS = 9,
    MA_PRINT = 10,
    MA_RESEARCH = 11,
    MA_EXPORT_TO_MOBILE = 12,
    MA_UNDO = 13,
    MA_REDO = 14,
    MA_CUT = 15,
    MA_COPY = 16,
    MA_PASTE = 17,
    MA_DOWNLOAD = 18,
    MA_CONNECT = 19,
    MA_LOGGER_UPDATE = 20,
    MA_HISTORY_WINDOW = 21,
    MA_SETUP_WINDOW = 22,
    MA_TABLE_WINDOW = 23,
    MA_GRAPH_WINDOW = 24,
    MA_METER_WINDOW = 25,
    MA_VIDEO_WINDOW = 26,
    MA_CALCULATOR_WINDOW = 27,
    MA_NOTES_WINDOW = 28,
    MA_ALIGN_TO_GRID = 29,
    MA_WORKBOOKS = 30,
    MA_PDF = 31,
    MA_CURVE_FIT = 32,
    MA_STATISTICS = 36,
    MA_MATH_FUNCTIONS = 37,
    MA_SLOPE = 40,
    MA_AREA = 41,
    MA_AVERAGE = 42,
    MA_PHOTOGATE = 43, // also "Error Bar"
    MA_GRAPH_ZOOM = 44, // also "Crop"
    MA_GRAPH_PAN = 45,
    MA_GRAPH_AUTOSCALE = 46, // also the table's "Print"
    MA_GRAPH_CURSOR = 47, // also the table's "Font Settings"
    MA_GRAPH_SECOND_CURSOR = 48,
    MA_GRAPH_ADD_ANNOTATION = 49,
    MA_GRAPH_MOVE_ANNOTATION = 50,
    MA_GRAPH_PROPERTIES = 51,
    MA_GRAPH_COPY = 52,
    MA_GRAPH_OTHER = 53, // "Export", "Predict", "Add Prediction", "Erase Prediction", "Print"
    MA_HELP = 54,
    MA_CHECK_FOR_UPDATES = 55,
    MA_AUTO_CHECK_FOR_UPDATES = 56,
    MA_TERRANODE_LOGIN = 57,
    MA_TERRANODE_UPLOAD = 58,
    MA_TERRANODE_STOP_UPLOAD = 59,
    MA_TERRANODE_ONLINE_UPLOAD = 60,
    MA_VIDEO_CAMERA = 61, // also "Open"
    MA_VIDEO_PLAY = 62,
    MA_VIDEO_AXES = 65,
    MA_VIDEO_AXIS_ANGLE = 66,
    MA_VIDEO_SET_OBJECT = 67,
    MA_VIDEO_START_TRACKING = 68,
    MA_VIDEO_PREVIOUS_FRAME = 69,
    MA_VIDEO_NEXT_FRAME = 70,
    MA_VIDEO_TRACKING_MODE = 71,
    MA_VIDEO_SETUP = 73,
    MA_WORKBOOKS_CREATE = 75,
    MA_WORKBOOKS_GRID_VIEW = 76,
    MA_WORKBOOKS_LIST_VIEW = 77,
    MA_WORKBOOKS_LANGUAGE = 82,
};

// A tool action with a key and the faces of the tool button showing it: normal, hover, pressed
// and disabled. The button shows the hover face under the pointer, the pressed face while held
// down or while a checkable action is checked, and the disabled picture whenever it is disabled.
// A hover or pressed face never given is the normal one. The owner installs the action as the
// button's event filter.
class MultiAction : public QAction
{
    Q_OBJECT
public:
    explicit MultiAction(QObject *parent = nullptr);
    MultiAction(const QString &text, QObject *parent);
    // The icon is the normal face and the disabled picture until the setters replace them.
    MultiAction(const QIcon &icon, const QString &text, QObject *parent);

    void setKey(MultiActionKeyType key) { m_key = key; }
    MultiActionKeyType getKey() const { return m_key; }

    // The setters keep the face; the button shows it at the next event or refresh.
    void setNormalIcon(const QIcon &icon);
    void setHoverIcon(const QIcon &icon) { m_hoverIcon = icon; }
    void setPressedIcon(const QIcon &icon) { m_pressedIcon = icon; }
    void setDisabledIcon(const QIcon &icon);

    // The tool button to watch; it shows the face that fits the action at once.
    void setAssociatedWidget(QWidget *widget);

    bool eventFilter(QObject *object, QEvent *event) override;

    // Enables showing the face of the moment, or disables showing the disabled picture.
    void SetEnabledWithIcon(bool enabled);
    void Enable() { setEnabled(true); }
    void Disable() { setEnabled(false); }
    void RefreshNormal() { show(m_normalIcon); }
    // Shows the face that fits the pointer and the checked state now.
    void RefreshIcon() { show(currentFace()); }

private:
    const QIcon &currentFace() const;
    void show(const QIcon &face);
    void updateOwnDisabled();

    QIcon m_pressedIcon;
    QIcon m_disabledIcon;
    QIcon m_hoverIcon;
    QIcon m_normalIcon;
    // The disabled picture differs from the normal face: shown as it is, not greyed by Qt.
    bool m_ownDisabled = false;
    bool m_hovered = false;
    bool m_pressed = false;
    QPointer<QWidget> m_pAssociatedWidget;
    MultiActionKeyType m_key = MA_NONE;
};
