#pragma once

#include <QString>

// The record that the installer leaves in the program folder `appDir` when its run failed or was
// rolled back: returns the installer's reason (its first line), or a null string when there is no
// record. The record is removed, so that only this start of the client holds back: the next one
// tries the update again.
QString takeInstallFailure(const QString &appDir);
