#include "treepath.h"

#include <filesystem>
#include <system_error>

namespace updater {

bool staysInTree(const std::string &relative)
{
    if (relative.empty() || relative[0] == '/')
        return false;
    size_t start = 0;
    for (;;) {
        const size_t end = relative.find('/', start);
        if (relative.compare(start, end == std::string::npos ? end : end - start, "..") == 0)
            return false;
        if (end == std::string::npos)
            return true;
        start = end + 1;
    }
}

bool namesEntryInside(const std::string &folder, const std::string &relative)
{
    namespace fs = std::filesystem;
    if (!staysInTree(relative))
        return false;
    std::error_code ec;
    const fs::path root = fs::canonical(folder, ec);
    if (ec)
        return false;
    // A folder entry is named with its closing separator, so that its holder is the folder itself
    // and its own link counts as well.
    const fs::path resolved = fs::weakly_canonical((root / relative).parent_path(), ec);
    if (ec)
        return false;
    // Component by component: "/a/bc" is not inside "/a/b".
    auto inside = resolved.begin();
    for (auto part = root.begin(); part != root.end(); ++part, ++inside) {
        if (inside == resolved.end() || *inside != *part)
            return false;
    }
    return true;
}

} // namespace updater
