#pragma once

#include "live/live.h"

#include "logcapture.h"

#include <ilive/ilivesimulation.h>

#include <QWidget>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

// One ordered record of what happened: "sdk:" for each call the SDK received, "log:" for each
// information line (another level shows its own name), "page:" for each result the controller
// announced.
using Timeline = std::vector<std::string>;

class LiveTest : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    // Runs the event loop until the SDK has delivered every answer it owes.
    static void settle();
    // Logs in to the room 1234 with the given flags and lets the room start.
    void enterRoom(int bpush, int brecord);
    // What happened since the last call, and forget it.
    Timeline take();
    // The openScreenShare call the owner window's area gives.
    std::string shareCall() const;

    Timeline timeline;
    bool offGuiThread = false;
    std::unique_ptr<webtest::LogCapture> log;
    // The window that the screen share covers.
    QWidget owner;
    Live *live = nullptr;
};
