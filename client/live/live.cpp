/*
 * Drives the live SDK through one controller, which an atomic pointer publishes and a mutex guards
 * while it is made or destroyed. Control runs as a chain of SDK answers: Login asks to log in, the
 * login's success creates the room, and the room's success opens screen share, camera and
 * microphone and asks for push and recording, whose successes emit pageResult. Every callback is a
 * static of LiveCallbacks that gets the controller back as its context and acts only while that
 * pointer is still the published one. LogOut runs the chain backwards: it closes the media, stops
 * recording and pushing, then quits the room, and the quit's success asks for the SDK logout.
 */
#include "live.h"

#include "app/logmessagehandler.h"
#include "pageresult.h"

#include <ilive/ilive.h>

#include <QCoreApplication>
#include <QMutex>
#include <QMutexLocker>
#include <QRect>
#include <QThread>
#include <QWidget>

#include <atomic>
#include <new>

namespace {

// The operator's SDK account.
constexpr int kSdkAppId = 1400000001;
constexpr int kSdkAccountType = 10001;

// Read by the SDK's answers on the GUI thread, written under liveMutex.
std::atomic<Live *> liveInstance{nullptr};
// QBasicMutex needs no dynamic construction, so it is usable before any constructor of this
// program has run.
QBasicMutex liveMutex;

// qInfo formats like printf, where a null pointer for %s is undefined; the SDK's description texts
// pass through here and print as empty instead.
const char *orEmpty(const char *text)
{
    return text ? text : "";
}

// The entry whose name holds name, else the first one; null for an empty list.
const SdkDeviceEntry *chooseDevice(const SdkList<SdkDeviceEntry> &devices, const std::string &name)
{
    if (devices.empty())
        return nullptr;
    if (!name.empty()) {
        for (const SdkDeviceEntry &device : devices) {
            // Plain, case-sensitive substring match in list order: the name "USB" picks "HD USB
            // Camera" even when a later entry is named exactly "USB".
            if (std::string(device.name.c_str()).find(name) != std::string::npos)
                return &device;
        }
    }
    // With no name given, or no entry containing it, the list's first device is used.
    return &devices[0];
}

} // namespace

// The SDK's callbacks. Each gets the controller back as its context; an answer for a controller
// that has been destroyed since it asked is dropped.
class LiveCallbacks
{
public:
    // A null context, or any context once DestroyLiveSdk has stored null, gives null, so every
    // callback below returns early.
    static Live *target(void *context)
    {
        Live *live = liveInstance.load();
        return context && context == live ? live : nullptr;
    }

    static void onLoginSuccess(void *context)
    {
        Live *live = target(context);
        if (!live)
            return;
        // Set before the room is asked for, so DestroyLiveSdk logs out even when the room never
        // comes, and a repeated Login returns early.
        live->loggedIn = true;
        // The argument is ignored; CreateRoom reads roomNum from the last Login itself.
        live->CreateRoom(live->roomNum);
        qInfo("Live LogIn Success");
    }

    static void onLoginError(int code, const char *desc, void *context)
    {
        Live *live = target(context);
        if (!live)
            return;
        live->loggedIn = false;
        live->tellPage(PageResultLoginFailed);
        qInfo("Live LogIn Error,code:%d, desc:%s", code, orEmpty(desc));
    }

    static void onCreateRoomSuccess(void *context)
    {
        Live *live = target(context);
        if (!live)
            return;
        // The room's success is what starts the devices, the push and the recording.
        live->StartRoom();
        qInfo("create live room success");
    }

    static void onCreateRoomError(int code, const char *desc, void *context)
    {
        Live *live = target(context);
        if (!live)
            return;
        live->tellPage(PageResultCreateRoomFailed);
        qInfo("create room failed code:%d, desc:%s", code, orEmpty(desc));
    }

    static void onPushStreamSuccess(const SdkPushResult &result, void *context)
    {
        Live *live = target(context);
        if (!live)
            return;
        // Each push address the SDK reports goes to the log, one line apiece.
        for (const SdkPushUrlEntry &entry : result.urls)
            qInfo("%s", entry.url.c_str());
        // Kept for StopPushStream, which needs the channel to stop this push.
        live->pushChannelId = result.channelId;
        live->pushing = true;
        // With both push and recording wanted, the page hears PageResultStarted twice, once for
        // each success.
        live->tellPage(PageResultStarted);
        qInfo("Start Push Stream Success");
    }

    static void onPushStreamError(int code, const char *desc, void *context)
    {
        Live *live = target(context);
        if (!live)
            return;
        live->pushing = false;
        live->tellPage(PageResultPushFailed);
        qInfo("Start Push Stream Error,code:%d, desc:%s", code, orEmpty(desc));
    }

    static void onRecordSuccess(void *context)
    {
        Live *live = target(context);
        if (!live)
            return;
        // Set only on success, so StopRecord asks the SDK to stop only a recording that did start.
        live->recording = true;
        live->tellPage(PageResultStarted);
        qInfo("Start Record Success");
    }

    static void onRecordError(int code, const char *desc, void *context)
    {
        if (!target(context))
            return;
        // A failed recording is only logged; the page is not told and recording stays false.
        qInfo("Start Record Stream Error code :%d, info:%s", code, orEmpty(desc));
    }

    static void onStopPushSuccess(void *context)
    {
        Live *live = target(context);
        if (!live)
            return;
        live->pushing = false;
        // Cleared together with pushing, so no channel id outlives its push.
        live->pushChannelId = 0;
        qInfo("Stop Push Stream Success");
    }

    static void onStopPushError(int code, const char *desc, void *context)
    {
        if (!target(context))
            return;
        qInfo("Stop push Stream Error code :%d, info:%s", code, orEmpty(desc));
    }

    static void onStopRecordSuccess(const SdkList<SdkString> &texts, void *context)
    {
        Live *live = target(context);
        if (!live)
            return;
        for (const SdkString &text : texts)
            qInfo("%s", text.c_str());
        live->recording = false;
        qInfo("Stop Record Success");
    }

    static void onStopRecordError(int code, const char *desc, void *context)
    {
        if (!target(context))
            return;
        qInfo("Stop Record Stream Error code :%d, info:%s", code, orEmpty(desc));
    }

    static void onQuitRoomSuccess(void *context)
    {
        Live *live = target(context);
        if (!live)
            return;
        // Quitting the room leads on to the SDK logout, with the same controller as its context.
        GetILive()->logout(onLogoutSuccess, onLogoutError, live);
        qInfo("Quit Room Success");
    }

    static void onQuitRoomError(int code, const char *desc, void *context)
    {
        if (!target(context))
            return;
        qInfo("Quit Room Error code :%d, info:%s", code, orEmpty(desc));
    }

    static void onLogoutSuccess(void *context)
    {
        Live *live = target(context);
        if (!live)
            return;
        // loggedIn drops only when the logout answers, so a Login sent before this answer returns
        // early without logging in again.
        live->loggedIn = false;
        live->tellPage(PageResultLoggedOut);
        qInfo("Live LogOut Success");
    }

    static void onLogoutError(int code, const char *desc, void *context)
    {
        if (!target(context))
            return;
        qInfo("Live LogOut Error,code:%d, desc:%s", code, orEmpty(desc));
    }

    static void onRoomDisconnect(int reason, const char *info, void *context)
    {
        if (!target(context))
            return;
        qInfo("Room disconnect, reason:%d, info:%s", reason, orEmpty(info));
    }

    // Room events are of no interest to the host.
    static void onRoomEventListener(int, const SdkList<SdkString> &, void *) {}

    static void onDeviceOperation(int oper, int retCode, void *context)
    {
        if (!target(context))
            return;
        qInfo("device operation, oper:%d, retCode:%d", oper, retCode);
    }

    // Registered by CreateRoom so that the SDK has functions to call; both ignore what they get.
    static void onNoopCallbackA(int, void *) {}
    static void onNoopCallbackB(void *) {}
};

Live *Live::instance()
{
    // The lock makes the check and the construction one step, so two threads asking at once get
    // the same controller.
    QMutexLocker locker(&liveMutex);
    if (Live *live = liveInstance.load())
        return live;
    Live *live = nullptr;
    try {
        // The nothrow form gives null when memory runs out; the catch also turns a bad_alloc
        // escaping the constructor into null.
        live = new (std::nothrow) Live;
    } catch (const std::bad_alloc &) {
        live = nullptr;
    }
    if (!live) {
        // Logged without ending the program: the bridge runs on without a controller.
        messageHandler(QtFatalMsg, QMessageLogContext(), QStringLiteral("new Live() failed"));
        return nullptr;
    }
    // The controller belongs to the GUI thread, whichever thread asked for it first.
    if (QCoreApplication *app = QCoreApplication::instance()) {
        // The object is made on the calling thread; moving it gives its events and queued calls to
        // the GUI thread.
        if (live->thread() != app->thread())
            live->moveToThread(app->thread());
    }
    // Published last, once the controller is fully set up.
    liveInstance.store(live);
    return live;
}

void Live::DestroyLiveSdk()
{
    qInfo("DestroyLiveSdk()");
    // Same mutex as instance(), so creation and destruction never overlap.
    QMutexLocker locker(&liveMutex);
    Live *live = liveInstance.load();
    if (!live)
        return;
    // LogOut only sends requests; their answers arrive after liveInstance is null and are dropped.
    if (live->loggedIn)
        live->LogOut();
    // Cleared before the delete, so a callback looking it up finds null rather than a destroyed
    // object.
    liveInstance.store(nullptr);
    delete live;
}

Live::Live() = default;

Live::~Live() = default;

int Live::Login(QWidget *owner, const QString &userid, const QString &usersig, int roomnum,
                int bpush, int brecord)
{
    // Stored before the logged-in test: while logged in, a call with room 6 makes roomNum 6 and
    // changes the push and record wishes that StartPushStream and StartRecord check, without a new
    // login.
    userSig = usersig;
    roomNum = roomnum;
    this->owner = owner;
    // Any nonzero value counts as yes: bpush 2 sets pushWanted.
    pushWanted = bpush != 0;
    recordWanted = brecord != 0;
    if (loggedIn)
        return 0;

    // -1 comes only from here; the login's own outcome arrives later through the callbacks, so 0
    // means only that the request was sent.
    if (GetILive()->init(kSdkAppId, kSdkAccountType, 1) != 0) {
        qInfo("init sdk failed.");
        return -1;
    }
    // The render mode is chosen after init and before the login.
    ProbeRenderMode();
    qInfo("sdk version: %s", orEmpty(GetILive()->getVersion()));
    // The std::string copies live until login returns, which keeps their c_str pointers valid for
    // the call.
    const std::string userId = userid.toStdString();
    const std::string signature = userSig.toStdString();
    GetILive()->login(userId.c_str(), signature.c_str(), LiveCallbacks::onLoginSuccess,
                      LiveCallbacks::onLoginError, this);
    return 0;
}

void Live::CreateRoom(int)
{
    // These callbacks are registered before the room is asked for, each with this controller as
    // context.
    GetILive()->setNoopCallbackA(LiveCallbacks::onNoopCallbackA, this);
    GetILive()->setDeviceOperationCallback(LiveCallbacks::onDeviceOperation, this);
    GetILive()->setNoopCallbackB(LiveCallbacks::onNoopCallbackB, this);

    SdkRoomOption option;
    option.mode = 1;
    // A host room numbered from the last Login; option.context makes the disconnect and event
    // callbacks find this controller as well.
    option.roomNumber = roomNum;
    option.privilege[0] = -1;
    option.privilege[1] = -1;
    option.role = "LiveMaster";
    option.onDisconnect = LiveCallbacks::onRoomDisconnect;
    option.onRoomEvent = LiveCallbacks::onRoomEventListener;
    option.context = this;
    GetILive()->createRoom(option, LiveCallbacks::onCreateRoomSuccess,
                           LiveCallbacks::onCreateRoomError, this);
}

void Live::StartRoom()
{
    // Each step only asks the SDK; none waits for another's answer.
    OpenScreenShare("");
    // Empty names make OpenCamera and OpenMic take the first device in each list.
    OpenCamera("");
    OpenMic("");
    // StartPushStream and StartRecord check the same wishes again themselves.
    if (pushWanted)
        StartPushStream();
    if (recordWanted) {
        // An empty text is set before the recording starts; StopRecord calls FinishRecording
        // before asking the SDK to stop.
        PrepareRecording(SdkString());
        StartRecord();
    }
}

int Live::LogOut()
{
    qInfo("Live::LogOut()");
    // Media first, then recording and push, each stop sent only while its flag says it runs; the
    // room is quit last.
    CloseScreenShare();
    CloseMic();
    ClosePlayer();
    StopRecord();
    StopPushStream();
    // quitRoom is sent even when nothing was open; its success asks for the logout.
    GetILive()->quitRoom(LiveCallbacks::onQuitRoomSuccess, LiveCallbacks::onQuitRoomError, this);
    return 0;
}

int Live::StartPushStream()
{
    // -1 when Login did not ask for a push; 0 when already pushing or once the request is sent,
    // whatever the SDK answers later.
    if (!pushWanted)
        return -1;
    // pushing is set only by the success callback, so two calls before that answer send two
    // requests.
    if (pushing)
        return 0;
    SdkPushStreamOption option;
    option.mode = 1;
    option.encoding = 5;
    option.quality = 4;
    GetILive()->startPushStream(option, LiveCallbacks::onPushStreamSuccess,
                                LiveCallbacks::onPushStreamError, this);
    return 0;
}

int Live::StartRecord()
{
    if (!recordWanted)
        return -1;
    if (recording)
        return 0;
    // Room 1234 records to "1234.mp4"; the std::string lives until the call returns, so
    // option.fileName stays valid while startRecordVideo runs.
    const std::string fileName = QStringLiteral("%1.mp4").arg(roomNum).toStdString();
    SdkRecordOption option;
    option.mode = 1;
    option.fileName = fileName.c_str();
    option.reserved = 0;
    GetILive()->startRecordVideo(option, LiveCallbacks::onRecordSuccess,
                                 LiveCallbacks::onRecordError, this);
    return 0;
}

int Live::StopPushStream()
{
    // Stopped with the channel id kept from the push's success; onStopPushSuccess then clears
    // both.
    if (pushing)
        GetILive()->stopPushStream(pushChannelId, 1, LiveCallbacks::onStopPushSuccess,
                                   LiveCallbacks::onStopPushError, this);
    return 0;
}

int Live::StopRecord()
{
    if (recording) {
        // FinishRecording comes before the stop request.
        FinishRecording();
        GetILive()->stopRecordVideo(1, LiveCallbacks::onStopRecordSuccess,
                                    LiveCallbacks::onStopRecordError, this);
    }
    return 0;
}

int Live::OpenScreenShare(const std::string &)
{
    // The list is fetched afresh on each call; an empty list returns -1 before the flag is
    // touched.
    GetILive()->getWindowList(windowList);
    if (windowList.empty())
        return -1;
    QWidget *window = owner;
    if (window) {
        // winId is narrowed to 32 bits to compare with the SDK's window handles; only the owner's
        // own entry starts a share.
        const auto ownId = static_cast<std::uint32_t>(window->winId());
        for (const SdkWindowEntry &entry : windowList) {
            if (entry.handle != ownId)
                continue;
            // geometry() is in the parent's coordinates, which for a top-level window are the
            // screen's.
            const QRect area = window->geometry();
            int left = area.x();
            int top = area.y();
            // The edges are inclusive: x 100 with width 800 gives left 100 and right 899; top and
            // bottom likewise.
            int right = area.x() + area.width() - 1;
            int bottom = area.y() + area.height() - 1;
            // Shared at the controller's shareRate.
            GetILive()->openScreenShare(left, top, right, bottom, shareRate);
            break;
        }
    }
    screenShareOpened = true;
    return 0;
}

int Live::OpenCamera(const std::string &name)
{
    // Fetched afresh on each call; an empty list opens nothing and leaves cameraOpened as it was,
    // and 0 is returned either way.
    GetILive()->getCameraList(cameraList);
    if (const SdkDeviceEntry *camera = chooseDevice(cameraList, name)) {
        const SdkString id(camera->id.c_str());
        GetILive()->openCamera(id);
        cameraOpened = true;
    }
    return 0;
}

int Live::OpenMic(const std::string &name)
{
    // Same as OpenCamera: an empty list opens nothing and leaves micOpened unchanged.
    GetILive()->getMicList(micList);
    if (const SdkDeviceEntry *microphone = chooseDevice(micList, name)) {
        const SdkString id(microphone->id.c_str());
        GetILive()->openMic(id);
        micOpened = true;
    }
    return 0;
}

int Live::PrepareRecording(const SdkString &text)
{
    GetILive()->setRecordingText(text);
    return 0;
}

int Live::FinishRecording()
{
    GetILive()->finishRecording();
    return 0;
}

int Live::CloseScreenShare()
{
    // The close is sent only while the share is marked open; the flag is cleared either way, so a
    // second call sends nothing.
    if (screenShareOpened) {
        qInfo("Close Screen Share");
        GetILive()->closeScreenShare();
    }
    screenShareOpened = false;
    return 0;
}

int Live::CloseMic()
{
    if (cameraOpened) {
        qInfo("Close Mic");
        GetILive()->closeMic();
    }
    cameraOpened = false;
    return 0;
}

int Live::ClosePlayer()
{
    if (micOpened) {
        qInfo("Close Player");
        GetILive()->closePlayer();
    }
    micOpened = false;
    return 0;
}

int Live::ProbeRenderMode()
{
    ILiveRootView *probe = iLiveCreateRootView();
    // A probe view that cannot be made, or whose probe does not answer 1, gives the other mode;
    // the mode chosen is both set and returned.
    const int mode = probe && probe->probeSupport() == 1 ? 0 : 8;
    GetILive()->setRenderMode(mode);
    // The probe view is released after use; a null one needs no release.
    if (probe)
        probe->release();
    return mode;
}

void Live::tellPage(int result)
{
    // owner is a QPointer: null once the window is destroyed, or when Login got none, and then no
    // result is emitted.
    if (owner)
        emit pageResult(result);
}
