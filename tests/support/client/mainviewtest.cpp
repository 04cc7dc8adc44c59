/*
 * Sets up and tears down the window, web view and load watcher that main-view tests share.
 */
#include "mainviewtest.h"

#include "app/globals.h"
#include "web/akwebview.h"

namespace webtest {

void MainViewTest::openView(const QSize &windowSize)
{
    appDir = QString::fromStdString(programDir.path().string()) + QLatin1Char('/');
    window.resize(windowSize);
    window.show();
    view = new AKWebView(&window);
    loads = std::make_unique<LoadWatcher>(view);
}

void MainViewTest::TearDown()
{
    // The watcher is connected to the view, so it goes first, and the view goes before the window
    // member is destroyed.
    loads.reset();
    delete view;
    view = nullptr;
    appDir.clear();
}

} // namespace webtest
