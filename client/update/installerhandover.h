#pragma once

#include <QString>

// What the client finds at start about an install that was cut short.
enum class InterruptedInstall
{
    // No journal: the folder holds one version.
    None,
    // The installer's journal is there: the folder may hold parts of two versions, which only the
    // installer can finish or undo.
    HandOver,
    // The journal is there, but this client was started again by an installer that a client had
    // handed over to: the installer could neither finish nor undo it. Handing over again would
    // only start the two programs in turn for ever.
    LeftByInstaller,
};

// Whether this process is the client that an installer started again after a client handed over
// to it: such a start hands over no more, whatever the installer did. Called once, at start: it
// also clears the mark that the hand-over leaves in the environment, so that the programs this
// client starts later do not carry it.
bool takeHandOverMark();

// Looks at the program folder `appDir`, knowing whether this process was started again by an
// installer (`takeHandOverMark`).
InterruptedInstall interruptedInstallAtStart(const QString &appDir, bool startedByInstaller);

// Starts the installer of the program folder `appDir` with `updaterArgs` as its one argument and
// ends the client at once with exit code 0: no destructor, exit handler or event loop runs, and
// the update folders stay for the installer. The installer's environment carries the hand-over
// mark, which it passes on to the client it starts again. Returns only when the installer cannot
// be started; the client then goes on as it was.
void handOverToInstaller(const QString &appDir, const QString &updaterArgs);
