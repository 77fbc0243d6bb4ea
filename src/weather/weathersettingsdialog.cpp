/*
 * Lets the user pick how often the weather station saves a sample and shows how long its memory
 * then lasts. initRatesCombo fills the combo box and settles the first choice; later choices
 * arrive through the slot, which informs the setup window, saves the settings and rewrites both
 * labels. Combo rows and m_rateCodes run in parallel, so a row number has to be turned into a code
 * before it is stored or timed.
 */
#include "weather/weathersettingsdialog.h"

#include "app/settings.h"
#include "setup/setupwindow.h"
#include "weather/weatherwindow.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QSignalBlocker>

CWeatherSettingsDialog::CWeatherSettingsDialog(QWidget *parent)
    : QDialog(parent)
    , m_pUi(new Form)
{
    if (objectName().isEmpty())
        setObjectName(QStringLiteral("CWeatherSettingsDialog"));
    resize(489, 164);
    setFont(QFont(QStringLiteral("Arial"), 10));
    setWindowTitle(tr("Saving Rate"));

    m_pUi->label = new QLabel(tr("Saving rate"), this);
    m_pUi->label->setObjectName(QStringLiteral("label"));
    m_pUi->ratesComboBox = new QComboBox(this);
    // connectSlotsByName finds the slot on_ratesComboBox_currentIndexChanged through this object
    // name. Renaming one without the other leaves the combo box without effect.
    m_pUi->ratesComboBox->setObjectName(QStringLiteral("ratesComboBox"));
    m_pUi->ratesComboBox->setMinimumWidth(169);
    m_pUi->rateInfoLabel = new QLabel(tr("TextLabel"), this);
    m_pUi->rateInfoLabel->setObjectName(QStringLiteral("rateInfoLabel"));
    m_pUi->rateInfoLabel->setToolTip(QString());
    m_pUi->durationLabel = new QLabel(tr("TextLabel"), this);
    m_pUi->durationLabel->setObjectName(QStringLiteral("durationLabel"));
    m_pUi->durationLabel->setToolTip(QString());
    // A layout rather than fixed places: the working time ends in its unit, which a fixed
    // width cut off in wider fonts and longer languages.
    for (QLabel *text : { m_pUi->rateInfoLabel, m_pUi->durationLabel }) {
        text->setWordWrap(true);
        text->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Minimum);
    }
    auto *layout = new QGridLayout(this);
    layout->setContentsMargins(50, 30, 24, 20);
    layout->setHorizontalSpacing(11);
    layout->setVerticalSpacing(14);
    layout->addWidget(m_pUi->label, 0, 0);
    layout->addWidget(m_pUi->ratesComboBox, 0, 1, Qt::AlignLeft);
    layout->setColumnStretch(2, 1);
    layout->addWidget(m_pUi->rateInfoLabel, 1, 0, 1, 3);
    layout->addWidget(m_pUi->durationLabel, 2, 0, 1, 3);
    layout->setRowStretch(3, 1);

    // Has to come after the children are created and named, as it searches those that exist at
    // this moment.
    QMetaObject::connectSlotsByName(this);
}

CWeatherSettingsDialog::~CWeatherSettingsDialog()
{
    // Frees just the struct of pointers. The widgets in it are children of the dialog, and QWidget
    // deletes them.
    delete m_pUi;
}

// Multiplies the seconds between two samples by the number of stored samples. Code 3 means 600
// seconds, so 600 * 8625 = 5175000 seconds, nearly 60 days. The largest result, 31050000 for code
// 1, fits easily in an int.
int CWeatherSettingsDialog::workingSeconds(int code)
{
    static const double secondsPerSample[] = { 3600, 1800, 600, 60, 10, 1 };
    if (code < 1 || code > 6)
        return 0;
    return int(secondsPerSample[code - 1] * StoredSamples);
}

// Texts and codes are matched by position. Rows are added to whatever the combo box holds, so it
// must be empty for row numbers and codes to agree.
void CWeatherSettingsDialog::initRatesCombo(QStringList texts, QList<int> codes, int currentCode,
    bool locked, bool loggerConnected)
{
    QComboBox *combo = m_pUi->ratesComboBox;
    if (locked)
        combo->setEnabled(false);
    // Must be set before the slot is called below, since the slot reads the code from this list.
    m_rateCodes = codes;
    // -1 stands for no stored choice and falls back on code 3, one sample every ten minutes. A
    // code that is not in the list selects row 0.
    const int current = currentCode == -1 ? 3 : currentCode;
    int selected = 0;
    {
        // Filling applies nothing by itself: a locked dialog must leave the setup and the
        // settings file as they are.
        const QSignalBlocker blocker(combo);
        for (int i = 0; i < texts.size(); ++i) {
            combo->addItem(texts.at(i));
            if (i < codes.size() && codes.at(i) == current)
                selected = i;
        }
        if (!texts.isEmpty())
            combo->setCurrentIndex(selected);
    }
    if (!texts.isEmpty()) {
        if (locked)
            updateLabels();
        else
            on_ratesComboBox_currentIndexChanged(selected);
    }
    // Comes last because the branch above has just written both labels. A later choice by the user
    // fills them again.
    if (!loggerConnected) {
        m_pUi->rateInfoLabel->setText(QString());
        m_pUi->durationLabel->setText(QString());
    }
}

void CWeatherSettingsDialog::on_ratesComboBox_currentIndexChanged(int index)
{
    // Qt sends -1 when a combo box loses its selection, and a row may lack a code if the lists
    // differ in length. Neither is applied.
    if (index < 0 || index >= m_rateCodes.size())
        return;
    if (m_pSetupWindow)
        m_pSetupWindow->rateChanged(index);
    if (CSettings *settings = CSettings::m_pSettings) {
        settings->m_weatherRateCode = m_rateCodes.at(index);
        settings->SaveSettings();
    }
    updateLabels();
}

// Reads the combo box instead of taking a parameter, so the selection must already be in place. A
// row without a code counts as code 0, which gives zero seconds; without a weather window the
// duration stays empty.
void CWeatherSettingsDialog::updateLabels()
{
    QComboBox *combo = m_pUi->ratesComboBox;
    m_pUi->rateInfoLabel->setText(
        tr("You selected to save") + QLatin1Char(' ') + combo->currentText().toLower() + QLatin1Char('.'));
    const int row = combo->currentIndex();
    const int code = row >= 0 && row < m_rateCodes.size() ? m_rateCodes.at(row) : 0;
    const QString duration = m_pWeatherWindow ? m_pWeatherWindow->getElapsedString(workingSeconds(code))
                                              : QString();
    m_pUi->durationLabel->setText(
        tr("That means that the Weather Station can work for") + QLatin1Char(' ') + duration);
}
