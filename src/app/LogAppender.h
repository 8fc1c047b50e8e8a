#pragma once
#include <cstdint>
#include <string>
#include <vector>

enum TLogLevel : std::uint8_t { llDebug = 0, llInfo = 1, llWarn = 2, llError = 3, llFatal = 4 };

// Tag put in front of every message ("[debug]\t" ...); values outside 1..4 are debug.
const char* LogLevelTag(int level);

// Local time as "yyyy-mm-dd hh:mm:ss:zzz".
std::string FormatLogTime();

// Appends "[" + time + "] " + text + CR LF to the file, under one process-wide lock;
// opens and closes the file for each line. Raises EInOutError when the file cannot be written.
void AppendLogLine(const std::string& fileName, const std::string& text);

class TLogAppender {
public:
    virtual ~TLogAppender() = default;
    virtual void Append(const std::string& text) = 0;
    void SetDebugLevel() { Level = llDebug; }
    void SetInfoLevel() { Level = llInfo; }
    void SetErrorLevel() { Level = llError; }
    std::uint8_t Level = llDebug;
};

class TFileLogAppender : public TLogAppender {
public:
    explicit TFileLogAppender(std::string fileName) : FileName(std::move(fileName)) {}
    void Append(const std::string& text) override;
    std::string FileName;
};

class TMemoryLogAppender : public TLogAppender {
public:
    void Append(const std::string& text) override;
    std::string GetText() const;  // every line followed by CR LF
    void Clear();
    const std::vector<std::string>& Lines() const { return FLines; }
    int MaxSize = 0;       // characters; 0 = unbounded
    int AppendCount = 0;
private:
    std::vector<std::string> FLines;
};
