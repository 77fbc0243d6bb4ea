#pragma once
// What the workbook document window's fuzz targets share: the application, an MDI area for the
// windows, a prompt that answers every box and an empty folder, all living to the end of the
// process as in the other window targets.

#include "scriptedprompt.h"
#include "testmain.h"

#include "workbooks/ui/workbookwindow.h"

#include <QMdiArea>

namespace quvarin::test {

struct WorkbookWindowFuzzHost {
    QMdiArea area;
    ScriptedPrompt prompt;
    QTemporaryDir folder;

    // A fresh window, as the workspace reader makes one.
    CWorkbookWindow *newWindow()
    {
        auto *window = new CWorkbookWindow(&area, Qt::SubWindow);
        window->initWindow();
        return window;
    }

    void finish(CWorkbookWindow *window)
    {
        delete window;
        prompt.reset();
    }
};

// Made at the first input.
inline WorkbookWindowFuzzHost &workbookWindowFuzzHost()
{
    static WorkbookWindowFuzzHost *host = [] {
        environment();
        static int argc = 1;
        static char name[] = "fuzz";
        static char *argv[] = { name, nullptr };
        static QApplication *app = new QApplication(argc, argv);
        Q_UNUSED(app)
        auto *made = new WorkbookWindowFuzzHost;
        CPrompt::setBackend(&made->prompt);
        return made;
    }();
    return *host;
}

} // namespace quvarin::test
