#pragma once
// The sensor name chooser: which sensor sits on a channel that does not identify its sensor,
// and which ion kind an ISE amplifier measures. One set of rules for the summary row and the
// full setup's "Name" cell; the widgets belong to whoever shows them.

#include <QList>
#include <QObject>
#include <QStringList>

#include "app/verticallayoutwidget.h"

class CSensorInfo;
class QComboBox;
class QLabel;
class QPushButton;

class SensorNameChooser : public QObject
{
    Q_OBJECT
public:
    static constexpr int FirstItemDelayMs = 500;

    struct Widgets {
        QComboBox *names;
        QComboBox *kinds;
        QLabel *label;
        QPushButton *setAdapter;
    };
    // rowCopy: the summary row's variant (see setNames and setAuto).
    SensorNameChooser(const Widgets &widgets, bool rowCopy, QObject *parent);

    void setNames(const QStringList &displayNames, int catalogueIndex, int iseKind);
    void setAuto(int catalogueIndex);
    void setManual(int catalogueIndex);
    int currentSensor() const { return m_currentSensor; }
    QString currentSensorName() const { return m_displayNames.value(m_currentSensor); }
    int getCurrentSensor() const;
    const QList<int> &sortedIndices() const { return m_sortedIndices; }

    const CSensorInfo *m_pSensorInfo = nullptr;
    int m_position = 0;
    int m_channel = 0;
    // The "Empty" records 80 and 122 (122 also allows the legacy sensors).
    bool m_empty80 = false;
    bool m_empty122 = false;
    int m_firstItemDelayMs = FirstItemDelayMs;

signals:
    void sensorModified(int catalogueIndex, int position, int channel);
    void subSensorModified(int iseKind, int position);
    // The set-adapter button was shown or hidden: the owner may place it.
    void setAdapterVisibilityChanged();

public slots:
    void ComboModified(int item);
    void subSensorsComboModified(int item);
    void activateFirstComboIndex();
    void onSetIDButton();

private:
    Widgets m_widgets;
    bool m_rowCopy;
    QStringList m_displayNames;
    QList<int> m_sortedIndices;
    bool m_forceOneShot = true;
    bool m_magneticOneShot = true;
    int m_currentSensor = 0;
};

// The full setup's "Name" cell.
class FullSetupSensorNameColumn : public VerticalLayoutWidget
{
    Q_OBJECT
public:
    FullSetupSensorNameColumn(int position, QWidget *parent = nullptr);
    void init();
    void setNames(const QStringList &displayNames, int catalogueIndex, int iseKind);
    void setAuto(int catalogueIndex) { m_pChooser->setAuto(catalogueIndex); }
    void setManual(int catalogueIndex) { m_pChooser->setManual(catalogueIndex); }
    void setChannel(int channel) { m_pChooser->m_channel = channel; }
    int currentSensor() const { return m_pChooser->currentSensor(); }
    QString currentSensorName() const { return m_pChooser->currentSensorName(); }
    int getCurrentSensor() const { return m_pChooser->getCurrentSensor(); }
    SensorNameChooser *chooser() const { return m_pChooser; }

    QComboBox *m_pNameCombo;
    QComboBox *m_pKindCombo;
    QLabel *m_pNameLabel;
    QPushButton *m_pSetIDButton;

signals:
    void sensorModified(int catalogueIndex, int position, int channel);
    void subSensorModified(int iseKind, int position);

private:
    SensorNameChooser *m_pChooser;
};
