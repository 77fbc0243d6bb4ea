#pragma once

#include <QActionGroup>
#include <QObject>
#include <QString>

#include <array>

class QSignalMapper;
class QTranslator;

// The interface languages: the stored choice, the "Language" menu actions and the
// right-to-left flag. A new choice takes effect at the next start; only the
// right-to-left flag changes at once.
class MultiLanguage : public QObject
{
    Q_OBJECT
public:
    static constexpr int kLanguageCount = 22;

    explicit MultiLanguage(QObject *parent = nullptr);
    ~MultiLanguage() override;

    // Reads the stored choice; an index outside the table counts as English.
    void LoadSelectedLanguage();
    void SaveSelectedLanguage();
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
    void SelectLanguage(int index);

public:
    // Read directly by the start-up code.
    std::array<QString, kLanguageCount> m_languageNames;
    std::array<QString, kLanguageCount> m_languageCodes;

private:
    QActionGroup m_languageGroup;
    QSignalMapper *m_languageMapper;

public:
    int m_selectedLanguage = 0;
    QString m_languageFile;
    // Loaded and installed by the start-up code; deleted with this object.
    QTranslator *m_languageTranslator;
};
