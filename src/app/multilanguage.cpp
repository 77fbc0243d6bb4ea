#include "app/multilanguage.h"

#include "app/failurecause.h"
#include "app/logfile.h"
#include "app/paths.h"
#include "app/savefile.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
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

bool MultiLanguage::SaveSelectedLanguage(QString *failure)
{
    // Through a checked copy: a full disk keeps the choice saved before rather than a cut file.
    QString reason;
    const bool saved = saveIniFile(
        m_languageFile,
        [this](QSettings &file) {
            file.beginGroup(kGroup);
            file.setValue(kKey, m_selectedLanguage);
            file.endGroup();
        },
        &reason);
    if (!saved)
        log_file(QStringLiteral("Language choice not saved: %1 %2").arg(m_languageFile, reason));
    if (failure)
        *failure = reason;
    return saved;
}

void MultiLanguage::init()
{
    // A save cut short by the end of the process leaves its scratch folder. Here rather than in
    // LoadSelectedLanguage, which a second instance runs too while this one may be saving.
    removeIniScratchFolders(m_languageFile);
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
    const int previous = m_selectedLanguage;
    m_selectedLanguage = index;
    QString failure;
    // The same language again loses nothing when the file cannot be written: it is logged only.
    if (!SaveSelectedLanguage(&failure) && index != previous) {
        m_selectedLanguage = previous;
        tickLanguage(previous);
        const QString folder = QDir::toNativeSeparators(QFileInfo(m_languageFile).absolutePath());
        emit choiceNotSaved(
            withCause(tr("The language choice could not be saved in the folder %1.").arg(folder), failure)
            + QLatin1Char('\n')
            + tr("Quvarin will start in %1 next time.").arg(m_languageNames[size_t(previous)]));
        return;
    }
    rtl = isRtlIndex(index);
    // The same index also comes from the group unchecking the old action: its tick stays off.
    if (index == previous)
        return;
    tickLanguage(index);
    emit choiceSaved(tr("Changes will take effect after restarting Quvarin."));
}

void MultiLanguage::tickLanguage(int index)
{
    const QList<QAction *> actions = m_languageGroup.actions();
    if (index >= actions.size() || actions.at(index)->isChecked())
        return;
    // The group unchecks the other action; neither change is a new choice.
    const QSignalBlocker quiet(m_languageMapper);
    actions.at(index)->setChecked(true);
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
