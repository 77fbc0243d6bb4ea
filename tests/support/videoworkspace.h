#pragma once

#include "scriptedprompt.h"

#include "app/settings.h"
#include "app/sorvantasignals.h"
#include "core/datamanager.h"
#include "shell/windowsmanager.h"

#include <QCoreApplication>

#include <memory>

namespace quvarin::test
{

// A bare workspace for video windows: settings, data model, hub, a shown workspace manager and
// scripted boxes. open() in a test's init, close() in its cleanup.
struct VideoWorkspace {
    void open(QSize size = QSize(900, 700))
    {
        settings = std::make_unique<CSettings>();
        data = std::make_unique<CDataManager>();
        hub = std::make_unique<CSorvantaSignals>();
        manager = std::make_unique<CWindowsManager>(nullptr);
        manager->resize(size);
        manager->init();
        manager->show();
        prompt = std::make_unique<ScriptedPrompt>();
        CPrompt::setBackend(prompt.get());
    }
    void close()
    {
        CPrompt::setBackend(nullptr);
        manager.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        hub.reset();
        data.reset();
        settings.reset();
        prompt.reset();
    }

    std::unique_ptr<CSettings> settings;
    std::unique_ptr<CDataManager> data;
    std::unique_ptr<CSorvantaSignals> hub;
    std::unique_ptr<CWindowsManager> manager;
    std::unique_ptr<ScriptedPrompt> prompt;
};

} // namespace quvarin::test
