/*
 * Ties reports from the settings layer to prompt boxes, each opened when its report arrives.
 */
#include "shell/settingsboxes.h"

#include "app/multilanguage.h"
#include "app/savefailurenotice.h"
#include "shell/mainwindow.h"
#include "shell/prompt.h"

#include <QPointer>

namespace settingsboxes
{

void installSaveFailureBox()
{
    // Captures nothing, so p_MainWindow is read when a failure is reported, not when the reporter
    // is installed.
    CSaveFailureNotice::setReporter(
        [](const QString &message) { CPrompt::warning(p_MainWindow, QStringLiteral("Quvarin"), message); });
}

void showLanguageBoxes(MultiLanguage &language, QWidget *parent)
{
    // The connections last as long as `language`, possibly longer than `parent`; the guarded
    // pointer then turns null and the box has no parent.
    const QPointer<QWidget> over(parent);
    QObject::connect(&language, &MultiLanguage::choiceSaved, &language,
        [over](const QString &message) { CPrompt::information(over, QStringLiteral("Quvarin"), message); });
    QObject::connect(&language, &MultiLanguage::choiceNotSaved, &language,
        [over](const QString &message) { CPrompt::warning(over, QStringLiteral("Quvarin"), message); });
}

} // namespace settingsboxes
