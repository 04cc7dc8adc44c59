/*
 * Passes the page's calls on to the live-room controller taken from Live::instance at
 * construction. Each call first asks bridgeCallAllowed with the page and the call's name, and
 * returns with no effect when it is refused. An allowed call then logs and forwards, but only when
 * a controller exists.
 */
#include "jsoperation.h"

#include "app/logtext.h"
#include "bridgeorigin.h"
#include "live/live.h"

#include <QDebug>
#include <QWebEnginePage>
#include <QWidget>

JsOperation::JsOperation(QWidget *owner, QWebEnginePage *page)
    : QObject(nullptr), live(Live::instance()), owner(owner), page(page)
{
}

JsOperation::~JsOperation()
{
    // The SDK is torn down only when this bridge got a controller.
    if (live)
        Live::DestroyLiveSdk();
}

void JsOperation::Login(QVariant userid, QVariant usersig, QVariant roomnum, QVariant bpush,
                        QVariant brecord)
{
    if (!bridgeCallAllowed(page, "LiveObj.Login"))
        return;
    qInfo("JsOperation::Login()");
    qDebug().noquote() << "userid:" << logText(userid.toString());
    // The signature is the user's credential for the live service: the log keeps only its length.
    qDebug().noquote() << "usersig:"
                       << QStringLiteral("<%1 characters>").arg(usersig.toString().size());
    qDebug() << "roomnum:" << roomnum.toInt();
    qDebug() << "push flag:" << bpush.toInt();
    qDebug() << "record flag:" << brecord.toInt();
    // toInt turns a value that does not convert into 0, so a malformed room number or flag reaches
    // Login as 0.
    if (live)
        live->Login(owner, userid.toString(), usersig.toString(), roomnum.toInt(), bpush.toInt(),
                    brecord.toInt());
}

void JsOperation::LogOut()
{
    if (!bridgeCallAllowed(page, "LiveObj.LogOut"))
        return;
    qInfo("JsOperation::LogOut()");
    if (live)
        live->LogOut();
}

void JsOperation::CreateRoom(int roomnum)
{
    if (!bridgeCallAllowed(page, "LiveObj.CreateRoom"))
        return;
    qInfo("JsOperation::CreateRoom()");
    if (live)
        live->CreateRoom(roomnum);
}

void JsOperation::StartPushStream()
{
    if (!bridgeCallAllowed(page, "LiveObj.StartPushStream"))
        return;
    qInfo("JsOperation::StartPushStream()");
    if (live) {
        // Pushing and recording start together, push first. StopPushStream ends them in the same
        // order.
        live->StartPushStream();
        live->StartRecord();
    }
}

void JsOperation::StopPushStream()
{
    if (!bridgeCallAllowed(page, "LiveObj.StopPushStream"))
        return;
    qInfo("JsOperation::StopPushStream()");
    if (live) {
        live->StopPushStream();
        live->StopRecord();
    }
}
