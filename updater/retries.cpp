/*
 * Runs an attempt that returns an error code until it succeeds or the user gives up. Each round
 * makes up to services.retry.tries attempts, with a pause after each failure, then logs the last
 * error and asks Retry or Cancel.
 */
#include "retries.h"

#include "installerlog.h"
#include "prompt.h"

#include <cstring>
#include <thread>

namespace updater {

bool withRetries(const std::string &destination, CopyRunServices &services,
                 const std::string &roundLine, const std::function<int()> &attempt)
{
    for (;;) {
        if (!roundLine.empty())
            services.log.write(roundLine);
        int error = 0;
        for (int i = 0; i < services.retry.tries; ++i) {
            error = attempt();
            if (error == 0)
                return true;
            std::this_thread::sleep_for(services.retry.pause);
        }
        char buffer[256];
        services.log.write("Error: the last try on '" + destination + "' failed, error code: " +
                           std::to_string(error) + ", " + strerror_r(error, buffer, sizeof buffer));
        services.log.write("Error: failed to copy, asking to retry..");
        const std::string text =
            "Failed to update quorvel :(\n" + destination + " is not accessible.";
        // Any answer other than Retry ends with false. Retry starts a new round, so the loop has
        // no limit of its own.
        if (services.prompt.retryCancel(kBoxTitle, text) != Prompt::Answer::Retry)
            return false;
    }
}

} // namespace updater
