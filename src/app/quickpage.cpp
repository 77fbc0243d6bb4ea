#include "quickpage.h"

#include <QQuickWidget>
#include <QQuickWindow>
#include <QSGRendererInterface>

void releaseQuickPage(QQuickWidget *view)
{
    if (!view)
        return;
    QQuickWindow *window = view->quickWindow();
    if (!window || !window->rendererInterface()
        || window->rendererInterface()->graphicsApi() != QSGRendererInterface::Software)
        return;
    view->setSource(QUrl());
    // Drops the cached pictures nothing shows any more; their textures wait for the next frame.
    window->releaseResources();
    view->grabFramebuffer();
}
