#pragma once

#include <QObject>
#include <QPointer>
#include <QVariant>

class Live;
class QWebEnginePage;
class QWidget;

// The classroom page's handle on the live room, published on the web channel. It only passes the
// page's calls on to the live-room controller, whose lifetime it carries: the controller comes
// into being with this object and is destroyed with it. Results reach the page through the
// controller's own signal, never through this object: whoever creates the bridge connects it.
class JsOperation : public QObject
{
    Q_OBJECT
public:
    // owner: the window that the live room's screen share covers, handed to each login. page: the
    // page whose calls reach the live room while it shows the classroom server; with none, no call
    // does.
    JsOperation(QWidget *owner, QWebEnginePage *page);
    ~JsOperation() override;

    // The page's values are loosely typed: what does not convert becomes 0 or an empty text.
    Q_INVOKABLE void Login(QVariant userid, QVariant usersig, QVariant roomnum, QVariant bpush,
                           QVariant brecord);
    Q_INVOKABLE void LogOut();
    Q_INVOKABLE void CreateRoom(int roomnum);
    Q_INVOKABLE void StartPushStream();
    Q_INVOKABLE void StopPushStream();

    // The controller this bridge keeps alive; null when it could not be made.
    Live *controller() const { return live; }

private:
    Live *live;
    QPointer<QWidget> owner;
    QPointer<QWebEnginePage> page;
};
