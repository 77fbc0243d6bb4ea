#include "app/multilanguage.h"

#include "app/logfile.h"
#include "app/paths.h"
#include "app/savefile.h"
#include "shell/mainwindow.h"
#include "shell/prompt.h"

#include <QAction>
#include <QMessageBox>
#include <QSettings>
#include <QSignalMapper>
#include <QTranslator>

MultiLanguage *MultiLanguage::m_pMultiLanguage = nullptr;
bool MultiLanguage::rtl = false;

namespace
{

QString languageFilePath()
{
    return configFolder() + QStringLiteral("//SorvantaLangSettings.ini");
}

const QString kGroup = QStringLiteral("Language");
const QString kKey = QStringLiteral("Selected");

} // namespace

MultiLanguage::MultiLanguage(QObject *parent)
    : QObject(parent)
    , m_languageNames { tr("English"), tr("Russian"), tr("Deutsch"), tr("Lithuanian"), tr("French"),
        tr("Czech"), tr("Slovak"), tr("Polish"), tr("Japanese"), tr("Spanish"), tr("Italian"),
        tr("Chinese (Simplified)"), tr("Hebrew"), tr("Ukrainian"), tr("Chinese (Traditional)"), tr("Korean"),
        tr("Turkish"), tr("Vietnamese"), tr("Portuguese"), tr("Arabic"), tr("Hindi"), tr("Bulgarian") }
    , m_languageCodes { QStringLiteral("en"), QStringLiteral("ru"), QStringLiteral("de"),
        QStringLiteral("lt"), QStringLiteral("fr"), QStringLiteral("cs"), QStringLiteral("sk"),
        QStringLiteral("pl"), QStringLiteral("ja"), QStringLiteral("es"), QStringLiteral("it"),
        QStringLiteral("zh_CN"), QStringLiteral("he"), QStringLiteral("uk"), QStringLiteral("zh_TW"),
        QStringLiteral("ko"), QStringLiteral("tr"), QStringLiteral("vi-VN"), QStringLiteral("pt"),
        QStringLiteral("ar"), QStringLiteral("hi-IN"), QStringLiteral("bg") }
    , m_languageGroup(parent)
    , m_languageMapper(new QSignalMapper(this))
    , m_languageFile(languageFilePath())
    , m_languageTranslator(new QTranslator)
{
    rtl = false;
    m_pMultiLanguage = this;
}

MultiLanguage::~MultiLanguage()
{
    delete m_languageTranslator;
    if (m_pMultiLanguage == this)
        m_pMultiLanguage = nullptr;
}

void MultiLanguage::LoadSelectedLanguage()
{
    m_languageFile = languageFilePath();
    QSettings file(m_languageFile, QSettings::IniFormat);
    file.beginGroup(kGroup);
    bool ok = false;
    const int index = file.value(kKey, 0).toInt(&ok);
    m_selectedLanguage = ok && index >= 0 && index < kLanguageCount ? index : 0;
    rtl = isRtlIndex(m_selectedLanguage);
}

void MultiLanguage::SaveSelectedLanguage()
{
    // Through a checked copy: a full disk keeps the choice saved before rather than a cut file.
    QString failure;
    const bool saved = saveIniFile(
        m_languageFile,
        [this](QSettings &file) {
            file.beginGroup(kGroup);
            file.setValue(kKey, m_selectedLanguage);
            file.endGroup();
        },
        &failure);
    if (!saved)
        log_file(QStringLiteral("Language choice not saved: %1 %2").arg(m_languageFile, failure));
}

void MultiLanguage::init()
{
    m_languageGroup.setExclusive(true);
    for (int i = 0; i < kLanguageCount; ++i) {
        auto *action = new QAction(m_languageNames[size_t(i)], this);
        action->setCheckable(true);
        m_languageGroup.addAction(action);
        // changed(), not triggered(): the group's unchecking reaches the slot too.
        connect(action, &QAction::changed, m_languageMapper, qOverload<>(&QSignalMapper::map));
        m_languageMapper->setMapping(action, i);
    }
    connect(m_languageMapper, &QSignalMapper::mappedInt, this, &MultiLanguage::SelectLanguage);
    m_languageGroup.actions().at(m_selectedLanguage)->setChecked(true);
}

void MultiLanguage::SelectLanguage(int index)
{
    if (index < 0 || index >= kLanguageCount)
        return;
    if (index != m_selectedLanguage)
        CPrompt::information(p_MainWindow, QStringLiteral("Quvarin"),
            tr("Changes will take effect after restarting Quvarin."));
    m_selectedLanguage = index;
    rtl = isRtlIndex(index);
    SaveSelectedLanguage();
}

bool MultiLanguage::isRTL()
{
    return rtl;
}

QString MultiLanguage::selectedLocale()
{
    if (!m_pMultiLanguage)
        return QStringLiteral("en");
    return m_pMultiLanguage->m_languageCodes[size_t(m_pMultiLanguage->m_selectedLanguage)];
}
