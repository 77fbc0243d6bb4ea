#pragma once
// One row of the editor's measurement list: a check box and the measurement's name. A click
// marks the workbook as changed and has the editor rebuild its X-axis choice.

#include <QPixmap>
#include <QString>
#include <QWidget>

#include <memory>

class CWorkbookEditDialog;

namespace Ui
{
class CWorkbookSensorWidget;
}

class CWorkbookSensorWidget : public QWidget
{
    Q_OBJECT
public:
    explicit CWorkbookSensorWidget(QWidget *parent = nullptr);
    ~CWorkbookSensorWidget() override;

    // Shows the name and the check box; the count choice is hidden and holds "1" to count.
    void setParams(QString name, bool flag, int count);
    bool isChecked() const;
    // Not a click: the editor is not told.
    void setChecked(bool checked);
    void setIconPixmap(QPixmap pixmap);
    int numSensors() const;
    void selectNumSensors(int n);
    QString name() const { return m_name; }

    // Reached through the check box, connected in the constructor.
    void on_checkBox_clicked();

    CWorkbookEditDialog *m_pEditor = nullptr;
    // Passed with a click; the editor does not use them.
    int m_sensorId = 0;
    int m_measurementId = 0;

    std::unique_ptr<Ui::CWorkbookSensorWidget> ui;

private:
    QString m_name;
};
