// Holds the client's single-instance lock for a test: prints "locked" or "refused" (and, with
// --spawn, "child <pid>" of a program it started), then waits until its standard input closes.
// "--uid N" as the first arguments runs it as that user (and group), for tests run as root that
// need the rights of an ordinary user.
#include "app/singleinstance.h"

#include <QCoreApplication>
#include <QProcess>

#include <grp.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>

int main(int argc, char **argv)
{
    if (argc > 2 && std::strcmp(argv[1], "--uid") == 0) {
        const auto id = static_cast<uid_t>(std::strtoul(argv[2], nullptr, 10));
        if (::setgroups(0, nullptr) != 0 || ::setgid(id) != 0 || ::setuid(id) != 0) {
            std::cout << "cannot change user" << std::endl;
            return 1;
        }
    }
    QCoreApplication app(argc, argv);
    const bool locked = singleInstanceLock();
    if (app.arguments().contains(QStringLiteral("--spawn"))) {
        QProcess child;
        child.setProgram(QStringLiteral("sleep"));
        child.setArguments({QStringLiteral("60")});
        child.setStandardInputFile(QProcess::nullDevice());
        child.setStandardOutputFile(QProcess::nullDevice());
        child.setStandardErrorFile(QProcess::nullDevice());
        qint64 pid = 0;
        child.startDetached(&pid);
        std::cout << "child " << pid << std::endl;
    }
    std::cout << (locked ? "locked" : "refused") << std::endl;
    std::string line;
    std::getline(std::cin, line);
    releaseSingleInstanceLock();
    return 0;
}
