/*
 * Drives AKWebView against a ClassroomStandin server to check what the client does to the
 * classroom page. These tests cover filling the saved login after a load, hiding the footer and
 * turning off the context menu. They also cover saving the form on in-page address changes while
 * never saving during a load, escaping awkward values both ways, and passing push results into the
 * page. Killing the render process must lead to a reload question. The fixture opens one view, and
 * each test loads the page through loadPage, then reads or writes the DOM through js, which the
 * page runs in order. Saves are waited for through their "name " log lines, and their effect is
 * checked in the ini file.
 */
#include "web/akwebpage.h"
#include "web/akwebview.h"
#include "web/savedlogin.h"

#include "app/globals.h"
#include "app/inifile.h"
#include "classroomstandin.h"
#include "mainviewtest.h"
#include "tempdir.h"
#include "webtestsupport.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFile>
#include <QJsonDocument>
#include <QMessageBox>
#include <QTimer>
#include <QWidget>
#include <gtest/gtest.h>

#include <csignal>
#include <memory>

using namespace webtest;
using testsupport::readFile;

namespace {

// A window with one main view on the classroom stand-in, and a program folder of its own.
class WebViewTest : public MainViewTest
{
protected:
    void SetUp() override
    {
        // The server must be listening before its address goes into serverBaseUrl and the view is
        // opened.
        ASSERT_TRUE(standin.start());
        serverBaseUrl = standin.baseUrl();
        openView(QSize(1000, 700));
    }

    void loadPage()
    {
        // Counting from the current number of loads means a load that finished earlier cannot
        // satisfy the wait. For example, with before 2 it waits for the third load.
        const int before = loads->loads();
        view->load(standin.pageUrl());
        ASSERT_TRUE(loads->waitForLoads(before + 1));
        ASSERT_TRUE(loads->lastOk());
    }
    // Scripts run in the order they were started: this one's answer means that those before
    // it have run.
    QVariant js(const QString &script) { return runScript(view->ownPage(), script); }
    QString inputValue(const char *id)
    {
        // The id goes into the script unescaped, so it must be a plain element id like the fixed
        // ones the tests pass.
        return js(QStringLiteral("document.getElementById('%1').value").arg(QLatin1String(id)))
            .toString();
    }
    void setInput(const char *id, const QString &value)
    {
        // Encodes the value as a one-element JSON array and strips the brackets, leaving a quoted
        // JavaScript string literal. For example, a"b becomes ["a\"b"] and then "a\"b", so quotes,
        // backslashes and line breaks cannot break out of the script.
        js(QStringLiteral("document.getElementById('%1').value = %2")
               .arg(QLatin1String(id),
                    QString::fromUtf8(QJsonDocument::fromVariant(QVariantList{value})
                                          .toJson(QJsonDocument::Compact)
                                          .mid(1)
                                          .chopped(1))));
    }
    QString storedName()
    {
        return readIniValue(savedLoginFile(), QStringLiteral("Login"), QStringLiteral("name"),
                            QStringLiteral("<none>"))
            .toString();
    }
    // Waits until the save callbacks of one more URL change have run.
    void changeHashAndWaitForSave(const QString &hash)
    {
        // Counts the save lines before the change, so the wait is for a line caused by this change
        // only.
        const int saves = log.count(QStringLiteral("name "));
        js(QStringLiteral("location.hash = '%1'").arg(hash));
        ASSERT_TRUE(log.waitFor(QStringLiteral("name "), saves + 1));
        // The password callback comes right after the name's; one more round trip settles it.
        js(QStringLiteral("1"));
    }

    LogCapture log;
    classroom::ClassroomStandin standin;
};

TEST_F(WebViewTest, AfterLoadFillsTheSavedLoginHidesTheFooterAndSwitchesTheMenuOff)
{
    saveName(QStringLiteral("teacher"));
    savePassword(QStringLiteral("secret"));
    loadPage();

    EXPECT_EQ(inputValue("name"), QStringLiteral("teacher"));
    EXPECT_EQ(inputValue("password"), QStringLiteral("secret"));
    EXPECT_EQ(js(QStringLiteral("document.getElementById('footer').style.display")).toString(),
              QStringLiteral("none"));
    // The && yields null when there is no handler, so the comparison with false passes only if a
    // handler exists and returns false.
    EXPECT_EQ(js(QStringLiteral("document.oncontextmenu && document.oncontextmenu({})")),
              QVariant(false));
    // Waited for rather than read at once, so a line logged after the load finished still counts.
    ASSERT_TRUE(log.waitFor(QStringLiteral("navigator type: Mozilla/")));
    EXPECT_EQ(window.windowTitle(), appName);
}

TEST_F(WebViewTest, LoadingThePageAgainKeepsTheSavedLogin)
{
    saveName(QStringLiteral("teacher"));
    savePassword(QStringLiteral("secret"));
    // Three loads in a row: each fill must leave the form and the stored login unchanged, not
    // double or clear them.
    for (int i = 0; i < 3; ++i) {
        loadPage();
        EXPECT_EQ(inputValue("name"), QStringLiteral("teacher"));
        EXPECT_EQ(inputValue("password"), QStringLiteral("secret"));
    }
    EXPECT_EQ(readSavedName(), QStringLiteral("teacher"));
    EXPECT_EQ(readSavedPassword(), QStringLiteral("secret"));
}

TEST_F(WebViewTest, WithoutSavedLoginTheFormStaysEmptyAndTheRestStillRuns)
{
    loadPage();
    EXPECT_EQ(inputValue("name"), QString());
    EXPECT_EQ(inputValue("password"), QString());
    EXPECT_EQ(js(QStringLiteral("document.getElementById('footer').style.display")).toString(),
              QStringLiteral("none"));
    EXPECT_TRUE(log.waitFor(QStringLiteral("navigator type:")));
}

TEST_F(WebViewTest, AnInPageAddressChangeSavesTheFormEmptyValuesIncluded)
{
    loadPage();
    setInput("name", QStringLiteral("alice"));
    setInput("password", QStringLiteral("pa55 word"));
    changeHashAndWaitForSave(QStringLiteral("#/room"));
    EXPECT_EQ(readSavedName(), QStringLiteral("alice"));
    EXPECT_EQ(readSavedPassword(), QStringLiteral("pa55 word"));

    setInput("name", QString());
    changeHashAndWaitForSave(QStringLiteral("#/other"));
    EXPECT_EQ(storedName(), QString());
    EXPECT_EQ(readSavedPassword(), QStringLiteral("pa55 word"));
}

// A page may change its own address while its document loads, before the client has put the
// saved login into its form: that form must never be saved.
TEST_F(WebViewTest, APageThatChangesItsAddressWhileItLoadsKeepsTheSavedLogin)
{
    // Each script changes the address once the document loads, adding Math.random so every reload
    // gives a new fragment and a real URL change.
    const struct
    {
        const char *name;
        const char *script;
    } cases[] = {
        {"replaceState on load", "window.addEventListener('load', function () {"
                                 "  history.replaceState(null, '', '#/load' + Math.random()); });"},
        {"hash on load",
         "window.addEventListener('load', function () { location.hash = '#/l' + Math.random(); "
         "});"},
        {"replaceState on DOMContentLoaded",
         "document.addEventListener('DOMContentLoaded', function () {"
         "  history.replaceState(null, '', '#/ready' + Math.random()); });"},
        {"hash on DOMContentLoaded", "document.addEventListener('DOMContentLoaded', function () {"
                                     "  location.hash = '#/r' + Math.random(); });"},
    };
    saveName(QStringLiteral("teacher"));
    savePassword(QStringLiteral("secret"));
    // The file's bytes are kept so every reload can be compared with them exactly.
    const std::string saved = readFile(savedLoginFile().toStdString());
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        classroom::Response page;
        page.body = classroom::ClassroomStandin::classroomPage().replace(
            "</head>", QByteArray("<script>") + c.script + "</script></head>");
        standin.setResponse(QStringLiteral("/static/h5/index.html"), page);
        loadPage();
        // Five reloads per case give each timing of the page's change against the form fill
        // several chances to occur.
        for (int i = 0; i < 5; ++i) {
            const int saves = log.count(QStringLiteral("name "));
            const int before = loads->loads();
            view->reload();
            ASSERT_TRUE(loads->waitForLoads(before + 1));
            // The save callbacks of the page's own change of address.
            ASSERT_TRUE(log.waitFor(QStringLiteral("name "), saves + 1));
            js(QStringLiteral("1"));
            // A fragment starting with '/' shows that the page's own script ran on this reload.
            EXPECT_TRUE(view->url().fragment().startsWith(QLatin1Char('/')))
                << view->url().toString().toStdString();
            EXPECT_EQ(readFile(savedLoginFile().toStdString()), saved) << "reload " << i;
            // The form still shows the saved name, so it was filled even though the address change
            // came first.
            EXPECT_EQ(inputValue("name"), QStringLiteral("teacher"));
        }
    }
}

TEST_F(WebViewTest, AnAddressChangeOnAPageWithoutTheInputsKeepsTheSavedLogin)
{
    classroom::Response bare;
    // A page without name or password elements: an address change there must not overwrite the
    // saved values with nothing.
    bare.body = "<!DOCTYPE html><html><body><p>room</p></body></html>";
    standin.setResponse(QStringLiteral("/static/h5/index.html"), bare);
    saveName(QStringLiteral("kept"));
    savePassword(QStringLiteral("kept too"));
    loadPage();
    changeHashAndWaitForSave(QStringLiteral("#/x"));
    EXPECT_EQ(readSavedName(), QStringLiteral("kept"));
    EXPECT_EQ(readSavedPassword(), QStringLiteral("kept too"));
}

TEST_F(WebViewTest, AwkwardSavedValuesRoundTripThroughThePage)
{
    // Text areas keep line breaks, which an input would drop on its own.
    classroom::Response page;
    // window.hacked stays false unless a saved value is run as code. "';window.hacked=true;'"
    // would set it if it were pasted between single quotes in a script.
    page.body = "<!DOCTYPE html><html><head><meta charset='utf-8'></head><body>"
                "<textarea id='name'></textarea><textarea id='password'></textarea>"
                "<script>window.hacked = false;</script></body></html>";
    standin.setResponse(QStringLiteral("/static/h5/index.html"), page);
    const QString values[] = {
        QStringLiteral("o'brien"),     QStringLiteral("back\\slash\\n"),
        QStringLiteral("line\nbreak"), QStringLiteral("Zürich 北京"),
        QStringLiteral("emoji 😀"),     QStringLiteral("';window.hacked=true;'"),
    };
    for (const QString &value : values) {
        SCOPED_TRACE(value.toStdString());
        saveName(value);
        savePassword(value);
        loadPage();
        EXPECT_EQ(inputValue("name"), value);
        EXPECT_EQ(inputValue("password"), value);
        EXPECT_EQ(js(QStringLiteral("window.hacked")), QVariant(false));

        // And back: what the page holds is what the ini file gets.
        const QString typed = value + QStringLiteral("!");
        setInput("name", typed);
        setInput("password", typed);
        changeHashAndWaitForSave(QStringLiteral("#/saved"));
        EXPECT_EQ(readSavedName(), typed);
        EXPECT_EQ(readSavedPassword(), typed);
    }
}

TEST_F(WebViewTest, PageResultsReachRoomLiveBeforeCheckResultIsClicked)
{
    loadPage();
    view->checkPushStreamResult(3);
    view->checkPushStreamResult(0);
    view->checkPushStreamResult(-1);
    // The page keeps every result in order, while data-result holds only the last one.
    EXPECT_EQ(js(QStringLiteral("JSON.stringify(window.standin.checkResults)")).toString(),
              QStringLiteral(R"(["3","0","-1"])"));
    EXPECT_EQ(js(QStringLiteral("document.getElementById('room_live').getAttribute('data-result')"))
                  .toString(),
              QStringLiteral("-1"));
}

TEST_F(WebViewTest, AKilledRenderProcessAsksAndYesReloads)
{
    loadPage();
    const int pageRequests = standin.requestCount(QStringLiteral("/static/h5/index.html"));
    MessageBoxAnswerer answers({QMessageBox::Yes});
    const qint64 pid = view->ownPage()->renderProcessPid();
    ASSERT_GT(pid, 0);
    // SIGKILL cannot be caught, so the render process dies at once and the client sees it exit.
    ASSERT_EQ(::kill(pid_t(pid), SIGKILL), 0);
    ASSERT_TRUE(waitUntil([&] { return answers.answered() == 1; }, 60000));
    EXPECT_EQ(answers.titles().value(0), QStringLiteral("Render process killed"));
    EXPECT_TRUE(
        answers.texts().value(0).startsWith(QStringLiteral("Render process exited with code: ")));
    EXPECT_TRUE(
        answers.texts().value(0).endsWith(QStringLiteral("\nDo you want to reload the page ?")));
    EXPECT_TRUE(
        standin.waitForRequests(QStringLiteral("/static/h5/index.html"), pageRequests + 1, 60000));
    // The page was requested again, and the view must also finish loading it, not just send the
    // request.
    EXPECT_TRUE(loads->waitForLoads(2));
    // Nothing was saved in this test's own program folder, so the reloaded form stays empty.
    EXPECT_EQ(inputValue("name"), QString());
}

TEST_F(WebViewTest, NoToTheReloadQuestionLeavesThePageAlone)
{
    loadPage();
    const int pageRequests = standin.requestCount(QStringLiteral("/static/h5/index.html"));
    MessageBoxAnswerer answers({QMessageBox::No});
    ASSERT_EQ(::kill(pid_t(view->ownPage()->renderProcessPid()), SIGKILL), 0);
    ASSERT_TRUE(waitUntil([&] { return answers.answered() == 1; }, 60000));
    // The predicate never holds, so this only runs the event loop for 1500 ms, long enough for a
    // reload to show up if one were started.
    waitUntil([] { return false; }, 1500);
    EXPECT_EQ(standin.requestCount(QStringLiteral("/static/h5/index.html")), pageRequests);
}

TEST_F(WebViewTest, AViewDeletedBeforeItsReloadIsNotReloaded)
{
    loadPage();
    const int pageRequests = standin.requestCount(QStringLiteral("/static/h5/index.html"));
    // Yes, and the view is gone before the reload would start.
    bool answered = false;
    QTimer poll;
    // Every 20 ms, looks for the visible message box among top-level widgets. Before clicking Yes,
    // it drops the load watcher, which watches the view, and schedules the view's deletion, so the
    // reload meets a view that is being deleted.
    QObject::connect(&poll, &QTimer::timeout, [&] {
        for (QWidget *widget : QApplication::topLevelWidgets()) {
            auto *box = qobject_cast<QMessageBox *>(widget);
            if (!box || !box->isVisible() || answered)
                continue;
            answered = true;
            loads.reset();
            view->deleteLater();
            // Cleared so that nothing later in the test reaches the deleted view.
            view = nullptr;
            box->button(QMessageBox::Yes)->click();
            return;
        }
    });
    poll.start(20);
    // This runs before the timer can first fire, so view is still valid here.
    ASSERT_EQ(::kill(pid_t(view->ownPage()->renderProcessPid()), SIGKILL), 0);
    ASSERT_TRUE(waitUntil([&] { return answered; }, 60000));
    waitUntil([] { return false; }, 1000);
    EXPECT_EQ(standin.requestCount(QStringLiteral("/static/h5/index.html")), pageRequests);
}

} // namespace
