/*
 * Formats log lines and hands them to a file or keeps them in memory. Each line gets a level tag
 * from the caller and a local time stamp from here. The file appender opens, writes and closes its
 * file for every line under one process-wide lock. The memory appender keeps lines in a vector,
 * and on every 1001st append it cuts the joined text down to its tail of MaxSize characters.
 */
#include "app/LogAppender.h"

#include "platform/Folders.h"

#include <sys/time.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <mutex>

#include "base/Exception.h"

const char* LogLevelTag(int level) {
    switch (level) {
        case llInfo: return "[info]\t";
        case llWarn: return "[warn]\t";
        case llError: return "[error]\t";
        case llFatal: return "[fatal]\t";
        // Covers llDebug and any value outside the known levels.
        default: return "[debug]\t";
    }
}

std::string FormatLogTime() {
    struct timeval tv;
    gettimeofday(&tv, nullptr);
    struct tm tmv;
    localtime_r(&tv.tv_sec, &tmv);
    char buf[40];
    // The year and month fields count from 1900 and 0. Milliseconds come from microseconds: 123456
    // µs prints as 123.
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d:%03d", tmv.tm_year + 1900, tmv.tm_mon + 1,
                  tmv.tm_mday, tmv.tm_hour, tmv.tm_min, tmv.tm_sec, static_cast<int>(tv.tv_usec / 1000));
    return buf;
}

namespace {
std::mutex& AppendLock() {
    static std::mutex m;
    return m;
}
}  // namespace

void AppendLogLine(const std::string& fileName, const std::string& text) {
    // The lock is held from open to close, so lines written by threads of this process never
    // interleave.
    std::lock_guard<std::mutex> lock(AppendLock());
    FILE* f = OpenPrivateLog(fileName);
    if (!f) throw EInOutError("Cannot open log file \"" + fileName + "\": " + std::strerror(errno), errno);
    std::string line = "[" + FormatLogTime() + "] " + text + "\r\n";
    size_t written = std::fwrite(line.data(), 1, line.size(), f);
    // The file is closed before any throw, even after a short write, so the handle is not kept.
    int closeResult = std::fclose(f);
    if (written != line.size() || closeResult != 0)
        throw EInOutError("Cannot write log file \"" + fileName + "\": " + std::strerror(errno), errno);
}

void TFileLogAppender::Append(const std::string& text) {
    // An empty FileName drops the text without error.
    if (!FileName.empty()) AppendLogLine(FileName, text);
}

void TMemoryLogAppender::Append(const std::string& text) {
    FLines.push_back(FormatLogTime() + "\t" + text);
    if (MaxSize == 0) return;
    // The counter reaches 1000 after the first 1000 appends, so the 1001st append runs the size
    // check and resets it. The check then comes every 1001 appends.
    if (AppendCount < 1000) {
        ++AppendCount;
        return;
    }
    AppendCount = 0;
    std::string s = GetText();
    if (static_cast<long long>(s.size()) <= MaxSize) return;
    // With MaxSize 1024 and 1500 characters of text, this keeps "......" plus the last 1018
    // characters. The first kept line is usually cut mid-line.
    std::string kept = "......" + s.substr(s.size() - (MaxSize - 6));
    FLines.clear();
    // Split at the line breaks again; the joined text is then exactly MaxSize long
    // (a trailing CR LF is restored by GetText).
    size_t start = 0;
    // The joined text always ends in CR LF, so the final find stops exactly at the end and adds no
    // empty line.
    while (start < kept.size()) {
        size_t pos = kept.find("\r\n", start);
        if (pos == std::string::npos) {
            FLines.push_back(kept.substr(start));
            break;
        }
        FLines.push_back(kept.substr(start, pos - start));
        start = pos + 2;
    }
}

std::string TMemoryLogAppender::GetText() const {
    std::string s;
    for (const auto& l : FLines) {
        s += l;
        s += "\r\n";
    }
    return s;
}

void TMemoryLogAppender::Clear() { FLines.clear(); }
