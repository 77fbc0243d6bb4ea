#pragma once

class MultiLanguage;
class QWidget;

// The boxes for what the settings layer has to tell the user. That layer shows nothing itself:
// it reports, and the shell decides how the user hears of it.
namespace settingsboxes
{

// A settings file that could not be saved comes up as a warning over the main window.
void installSaveFailureBox();
// The language choice's words (saved for the next start, or not saved and why) come up as boxes
// over `parent`.
void showLanguageBoxes(MultiLanguage &language, QWidget *parent);

} // namespace settingsboxes
