#include "web/akwebpage.h"
#include "web/akwebview.h"
#include "windows/akfullscreenwindow.h"
#include "windows/akmainwindow.h"

#include "app/globals.h"
#include "mainwindowfixture.h"
#include "webtestsupport.h"

#include <QApplication>
#include <QGuiApplication>
#include <QPointer>
#include <QProxyStyle>
#include <QScreen>
#include <QStyle>
#include <QStyleFactory>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>

using namespace webtest;

namespace {

class MainWindowTest : public MainWindowFixture
{
};

// The style's title-bar height, fixed for one test; the application's style is restored after.
class TitleBarStyle : public QProxyStyle
{
public:
    explicit TitleBarStyle(int height) : height(height) {}
    int pixelMetric(PixelMetric metric, const QStyleOption *option,
                    const QWidget *widget) const override
    {
        return metric == PM_TitleBarHeight ? height
                                           : QProxyStyle::pixelMetric(metric, option, widget);
    }

private:
    const int height;
};

class ScopedTitleBarHeight
{
public:
    explicit ScopedTitleBarHeight(int height) : previous(QApplication::style()->objectName())
    {
        QApplication::setStyle(new TitleBarStyle(height));
    }
    ~ScopedTitleBarHeight() { QApplication::setStyle(QStyleFactory::create(previous)); }

private:
    const QString previous;
};

// The test harness's X server has one 1920 x 1080 screen and no panel, so the work area is the
// whole screen; with a title bar 30 high the window lies below it and keeps the work area's width.
TEST(MainWindowGeometry, FillsTheWorkAreaBelowATitleBarAndCannotBeResized)
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        GTEST_SKIP() << "needs a display (Xvfb): offscreen fakes the screen's geometry";
    ASSERT_EQ(QGuiApplication::primaryScreen()->availableGeometry(), QRect(0, 0, 1920, 1080));
    ScopedTitleBarHeight titleBar(30);
    AKMainWindow window;
    window.show();
    EXPECT_EQ(window.geometry(), QRect(0, 30, 1920, 1050));
    EXPECT_EQ(window.minimumSize(), QSize(1920, 1050));
    EXPECT_EQ(window.maximumSize(), QSize(1920, 1050));
    EXPECT_EQ(window.view()->geometry(), QRect(0, 0, 1920, 1050));
}

TEST_F(MainWindowTest, AnEmptyAddressLoadsTheServerAndTheTitleIsTheProductName)
{
    window->loadClassroomUrl(QUrl());
    ASSERT_TRUE(standin.waitForRequests(QStringLiteral("/"), 1, 60000));
    ASSERT_TRUE(loads->waitForLoads(1));
    EXPECT_EQ(window->windowTitle(), appName);
    window->handleWebViewTitleChanged(QString());
    EXPECT_EQ(window->windowTitle(), appName);
}

TEST_F(MainWindowTest, CloseAsksNoKeepsEverythingYesDeletesTheViewFirst)
{
    loadPage();
    QPointer<AKWebView> view = window->view();
    {
        MessageBoxAnswerer answers({QMessageBox::No});
        EXPECT_FALSE(window->close());
        ASSERT_EQ(answers.answered(), 1);
        EXPECT_EQ(answers.titles().value(0), QStringLiteral("退出程序"));
        EXPECT_EQ(answers.texts().value(0), QStringLiteral("是否退出程序?"));
    }
    EXPECT_TRUE(window->isVisible());
    ASSERT_TRUE(view);
    window->checkPushStreamResult(2);
    EXPECT_EQ(js(QStringLiteral("window.standin.checkResults.join()")).toString(),
              QStringLiteral("2"));

    MessageBoxAnswerer answers({QMessageBox::Yes});
    EXPECT_TRUE(window->close());
    EXPECT_EQ(answers.answered(), 1);
    EXPECT_FALSE(view);
    EXPECT_EQ(window->view(), nullptr);
    EXPECT_FALSE(window->isVisible());
    // Without a view these do nothing.
    window->loadClassroomUrl(QUrl());
    window->checkPushStreamResult(0);
    window->resize(400, 300);
}

TEST_F(MainWindowTest, FullScreenShowsThePageOverTheViewAndGivesItBack)
{
    loadPage();
    AKWebView *view = window->view();
    QWebEnginePage *page = view->ownPage();
    const QRect viewGeometry = view->geometry();
    enterFullScreen();
    AKFullScreenWindow *fullScreen = window->findChild<AKFullScreenWindow *>();
    ASSERT_NE(fullScreen, nullptr);
    EXPECT_EQ(fullScreen->geometry(), viewGeometry);
    EXPECT_EQ(fullScreen->view()->page(), page);
    EXPECT_TRUE(fullScreen->view()->isDisplayOnly());
    // It owns no page and no channel of its own; the one it shows stays the main view's.
    EXPECT_EQ(fullScreen->view()->channel(), nullptr);
    EXPECT_TRUE(fullScreen->view()
                    ->findChildren<QWebEnginePage *>(QString(), Qt::FindDirectChildrenOnly)
                    .isEmpty());
    EXPECT_EQ(page->parent(), view);
    EXPECT_FALSE(view->isVisible());
    // Handing its page over, the main view made no blank one for itself.
    const auto pagesOf = [](QWidget *widget) {
        return widget->findChildren<QWebEnginePage *>(QString(), Qt::FindDirectChildrenOnly);
    };
    EXPECT_EQ(pagesOf(view), QList<QWebEnginePage *>{page});
    // Nor does the full-screen view when it gives the page back: the change of address that
    // this brings is seen here after the view's own handler.
    QList<QWebEnginePage *> pagesAfterGivingBack{nullptr};
    AKWebView *fullScreenView = fullScreen->view();
    QObject::connect(fullScreenView, &QWebEngineView::urlChanged, fullScreenView,
                     [&] { pagesAfterGivingBack = pagesOf(fullScreenView); });

    // Results still reach the page that the full-screen view shows, not a blank one.
    window->checkPushStreamResult(4);
    EXPECT_EQ(runScript(page, QStringLiteral("window.standin.checkResults.join()")).toString(),
              QStringLiteral("4"));
    EXPECT_EQ(view->ownPage(), page);

    // A second request while in full screen leaves the one window in place.
    runScript(page, QStringLiteral("document.getElementById('video').requestFullscreen(); 1"));
    EXPECT_EQ(window->findChildren<AKFullScreenWindow *>().size(), 1);

    runScript(page, QStringLiteral("document.exitFullscreen(); 1"));
    ASSERT_TRUE(waitUntil([&] { return !window->isInFullScreen(); }));
    EXPECT_EQ(window->findChild<AKFullScreenWindow *>(), nullptr);
    EXPECT_TRUE(pagesAfterGivingBack.isEmpty());
    EXPECT_EQ(view->page(), page);
    EXPECT_TRUE(view->isVisible());
    EXPECT_EQ(view->geometry(), viewGeometry);
    window->checkPushStreamResult(1);
    EXPECT_EQ(runScript(page, QStringLiteral("window.standin.checkResults.join()")).toString(),
              QStringLiteral("4,1"));
}

TEST_F(MainWindowTest, ClosingDuringFullScreenEndsItFirst)
{
    loadPage();
    enterFullScreen();
    QPointer<AKFullScreenWindow> fullScreen = window->findChild<AKFullScreenWindow *>();
    ASSERT_TRUE(fullScreen);
    MessageBoxAnswerer answers({QMessageBox::Yes});
    EXPECT_TRUE(window->close());
    EXPECT_FALSE(fullScreen);
    EXPECT_EQ(window->view(), nullptr);
    // Let the engine deliver whatever it still had for the page, then destroy the window.
    waitUntil([] { return false; }, 500);
    window.reset();
    waitUntil([] { return false; }, 500);
}

// The full-screen window goes first and gives the page back to the main view, which is still
// there; the page then goes with that view.
TEST_F(MainWindowTest, DestroyingTheWindowDuringFullScreenGivesThePageBackFirst)
{
    loadPage();
    enterFullScreen();
    AKWebView *const mainView = window->view();
    QWebEnginePage *const shownPage = mainView->ownPage();
    QPointer<AKWebView> view = mainView;
    QPointer<QWebEnginePage> page = shownPage;
    AKFullScreenWindow *fullScreen = window->findChild<AKFullScreenWindow *>();
    ASSERT_NE(fullScreen, nullptr);
    ASSERT_EQ(fullScreen->view()->page(), shownPage);
    // What the main view holds when the full-screen window has gone.
    bool viewThere = false;
    QWebEnginePage *shownByView = nullptr;
    QObject *pageParent = nullptr;
    QObject::connect(fullScreen, &QObject::destroyed, [&] {
        viewThere = !view.isNull();
        shownByView = view ? view->page() : nullptr;
        pageParent = page ? page->parent() : nullptr;
    });

    loads.reset();
    window.reset();
    EXPECT_TRUE(viewThere);
    EXPECT_EQ(shownByView, shownPage);
    EXPECT_EQ(pageParent, mainView);
    EXPECT_TRUE(view.isNull());
    EXPECT_TRUE(page.isNull());
}

} // namespace
