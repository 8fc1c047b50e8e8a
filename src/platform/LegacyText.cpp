/*
 * Reads text files that may be UTF-8 or Windows-1252, converts the latter, and reports each
 * converted file once per run to a handler. One mutex guards both the handler and the set of files
 * already reported.
 */
#include "platform/LegacyText.h"

#include <mutex>
#include <set>

#include "base/StrUtil.h"
#include "base/Utf8Text.h"
#include "platform/Folders.h"

namespace {
std::mutex gMutex;

TLegacyTextNoticeHandler& Handler() {
    static TLegacyTextNoticeHandler handler;
    return handler;
}

// One notice per file a run: a session file is read by several option objects.
void Notice(const std::string& path) {
    static std::set<std::string> told;
    TLegacyTextNoticeHandler handler;
    {
        std::lock_guard<std::mutex> lock(gMutex);
        // The path is recorded even when no handler is set, so a handler set later never hears of
        // that file.
        if (!told.insert(path).second) return;
        handler = Handler();
    }
    // The handler is copied under the lock and called outside it, so it may read text files itself
    // or replace the handler without deadlock.
    if (handler)
        handler("\"" + path + "\" is not UTF-8 text: read as Windows-1252, the code page of the Windows program");
}
}  // namespace

bool ReadTextFile(const std::string& path, std::string& content) {
    if (!ReadWholeFile(path, content)) return false;
    if (IsValidUtf8(content)) return true;
    content = Windows1252ToUtf8(content);
    Notice(path);
    return true;
}

void SetLegacyTextNoticeHandler(TLegacyTextNoticeHandler handler) {
    std::lock_guard<std::mutex> lock(gMutex);
    Handler() = std::move(handler);
}
