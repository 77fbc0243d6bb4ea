#pragma once

class QQuickWidget;

// Qt Quick's software renderer frees the textures of a page's pictures only on its next frame and
// never when its view goes, so every QQuickWidget dropped under that renderer would keep them (a
// few megabytes a page). Call this before deleting a view: it clears the page, lets the picture
// cache go and takes the one frame that frees them. Other renderers free their textures
// themselves; for them it does nothing.
void releaseQuickPage(QQuickWidget *view);
