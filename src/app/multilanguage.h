#pragma once

#include <QActionGroup>
#include <QObject>
#include <QString>

#include <array>

class QSignalMapper;
class QTranslator;

// The interface languages: the stored choice, the "Language" menu actions and the
// right-to-left flag. A new choice takes effect at the next start; only the
// right-to-left flag changes at once. What the user is to hear of a choice comes out as a
// signal; the shell shows it.
class MultiLanguage : public QObject
{
    Q_OBJECT
public:
    static constexpr int kLanguageCount = 22;

    explicit MultiLanguage(QObject *parent = nullptr);
    ~MultiLanguage() override;

    // Reads the stored choice; an index outside the table counts as English.
    void LoadSelectedLanguage();
    // False when the file could not be written, with the reason in *failure; the file keeps the
    // choice saved before.
    bool SaveSelectedLanguage(QString *failure = nullptr);
    // Builds one checkable action per language in the exclusive group.
    void init();

    QActionGroup *languageGroup() { return &m_languageGroup; }

    static bool isRTL();
    // Code of the selected language ("en" while none other is chosen).
    static QString selectedLocale();
    static bool isRtlIndex(int index) { return index == 12 || index == 19; }

    static MultiLanguage *m_pMultiLanguage;
    static bool rtl;

public slots:
    // Saves the choice first: only a saved choice is ticked and announced for the next start.
    // When it cannot be saved the user is told why, and the language saved before stays
    // selected and ticked.
    void SelectLanguage(int index);

signals:
    // A new choice is saved: `message` says it takes effect at the next start.
    void choiceSaved(const QString &message);
    // A new choice could not be saved: `message` says why, where, and which language the next
    // start uses.
    void choiceNotSaved(const QString &message);

public:
    // Read directly by the start-up code.
    std::array<QString, kLanguageCount> m_languageNames;
    std::array<QString, kLanguageCount> m_languageCodes;

private:
    // Ticks the language's action without that counting as a choice.
    void tickLanguage(int index);

    QActionGroup m_languageGroup;
    QSignalMapper *m_languageMapper;

public:
    int m_selectedLanguage = 0;
    QString m_languageFile;
    // Loaded and installed by the start-up code; deleted with this object.
    QTranslator *m_languageTranslator;
};
