#pragma once
// Writing zip archives: the container of .xlsx packages.
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// The output file of a workbook write: created (replacing an existing file)
// when constructed; every failure raises the file system's error text.
class TXLSFileStream {
public:
    explicit TXLSFileStream(const std::string& path);
    // Writes to a file already open (a copy of the descriptor is used); path names it in messages.
    TXLSFileStream(int fd, const std::string& path);
    ~TXLSFileStream();
    TXLSFileStream(const TXLSFileStream&) = delete;
    TXLSFileStream& operator=(const TXLSFileStream&) = delete;

    void Write(const void* data, std::size_t size);
    // Writes at an earlier position without moving the end.
    void WriteAt(std::uint64_t offset, const void* data, std::size_t size);
    std::uint64_t Position() const { return FPos + FBuf.size(); }
    void Flush();
    void Close();
    const std::string& Path() const { return FPath; }
    // A scratch file read back soon and then dropped: the disk is not asked to write it.
    void NoWriteBehind() { FWriteBehind = false; }

private:
    [[noreturn]] void Fail(const char* what, int err) const;
    void WriteOut(const char* data, std::size_t size);
    std::string FPath;
    int FFd = -1;
    std::uint64_t FPos = 0;       // file offset of FBuf[0]
    std::uint64_t FSyncFrom = 0;  // start of what the disk was not yet asked to write
    bool FWriteBehind = true;
    std::vector<char> FBuf;
};

// Zip writer: one entry at a time, each deflated (raw deflate, level 1) while
// it is written. The caller fills 256 KB buffers; two worker threads deflate
// them in parallel (each buffer primed with the previous 32 KB as dictionary
// and ended with a sync flush, so the pieces join into one deflate stream) and
// write them in order. The caller meanwhile produces the next data.
class TXLSZipArchive {
public:
    explicit TXLSZipArchive(TXLSFileStream& stream, int workers = 2);
    ~TXLSZipArchive();
    TXLSZipArchive(const TXLSZipArchive&) = delete;
    TXLSZipArchive& operator=(const TXLSZipArchive&) = delete;

    // Starts an entry. Raises "Duplicate file \"%s\" in Zip" when an entry of
    // that name (ignoring case) was written before.
    void BeginEntry(const std::string& name);
    void Write(const void* data, std::size_t size);
    // Finishes the entry: its local header is rewritten with CRC and sizes. An
    // empty entry is stored (method 0) with no data.
    void EndEntry();
    // A whole entry whose compressed bytes exist already (a part kept from a
    // read package): the local header takes method, CRC and sizes as given, then
    // copy hands sink the compressed bytes, which go to the file as they are.
    using TRawSink = std::function<void(const char* data, std::size_t size)>;
    void WriteRawEntry(const std::string& name, std::uint16_t method, std::uint32_t crc, std::uint64_t compressedSize,
                       std::uint64_t size, const std::function<void(const TRawSink& sink)>& copy);
    // Writes the central directory and the end record.
    void Close();
    bool InEntry() const { return FInEntry; }

    // An entry whose first bytes are known only at its end (a sheet streamed while its
    // rows are made, whose dimension comes first): BeginEntry with room for them left
    // free after the local header, then the rest as usual, and EndEntryWithPrefix. Such
    // an entry is left out of the central directory until ListEntry names it, so its
    // record takes the place the package's order gives it (and a dropped one none).
    void BeginEntry(const std::string& name, std::size_t prefixRoom);
    void EndEntryWithPrefix(const std::string& prefix);
    void ListEntry(const std::string& name);
    // Whether an entry of that name (ignoring case) was begun.
    bool HasEntry(const std::string& name) const;
    // Where the compressed data of an ended entry lies in the stream, with its CRC and sizes.
    struct TEntryData {
        std::uint64_t Offset = 0, CompressedSize = 0, Size = 0;
        std::uint32_t Crc = 0;
    };
    TEntryData EntryData(const std::string& name) const;
    // Bytes written to the current buffer go to text instead of the deflate workers
    // until EndCapture (the prefix above is made with the same serializer).
    void BeginCapture(std::string& text);
    void EndCapture();
    // Non-final deflate blocks of exactly size bytes that inflate to text; false when
    // size cannot be met (from 5 bytes a 65535-byte piece of text, plus 13, on it always can).
    static bool StoredBlocks(const std::string& text, std::size_t size, std::string& out);

    // Buffer of the entry being written: callers may fill it directly.
    char* BufPos() { return FCur->In.data() + FCurLen; }
    std::size_t BufFree() const { return kBufSize - FCurLen; }
    void BufCommit(std::size_t n) {
        FCurLen += n;
        if (FCurLen == kBufSize) Submit();
    }
    // Hands the filled part of the buffer to the workers (a fresh buffer follows).
    void BufFlush() { Submit(); }
    static constexpr std::size_t kBufSize = 256 * 1024;

private:
    struct TEntry {
        std::string Name;
        std::uint64_t Offset = 0;
        std::uint32_t Crc = 0;
        std::uint64_t CompSize = 0;
        std::uint64_t Size = 0;
        std::uint16_t Method = 8;
        std::uint16_t Time = 0, Date = 0;
        std::uint64_t PrefixRoom = 0;  // see BeginEntry(name, prefixRoom)
        bool Listed = true;
    };
    struct TBuf {
        std::vector<char> In, Out;
        std::size_t Len = 0, OutLen = 0;
        std::uint64_t Seq = 0;
        std::uint32_t Crc = 0;
        std::vector<char> Dict;
    };
    struct TZ;
    void Submit();
    void Worker(int index);
    void WaitWritten();
    void RethrowWorkerError();
    void WriteLocalHeader(const TEntry& e, bool atEnd);
    TEntry NewEntry(const std::string& name);

    TXLSFileStream& FStream;
    std::vector<TEntry> FEntries;
    std::vector<std::string> FUpperNames;
    bool FInEntry = false;
    bool FClosed = false;
    std::string* FCapture = nullptr;

    // The entry being written.
    std::uint32_t FCrc = 0;
    std::uint64_t FIn = 0, FOut = 0;
    std::vector<char> FTail;  // last 32 KB of the entry's data so far

    std::unique_ptr<TBuf> FCur;
    std::size_t FCurLen = 0;
    std::mutex FMutex;
    std::condition_variable FCond;
    std::deque<std::unique_ptr<TBuf>> FQueue;
    std::vector<std::unique_ptr<TBuf>> FFree;
    std::uint64_t FNextSeq = 0;   // sequence number of the next submitted buffer
    std::uint64_t FWriteSeq = 0;  // sequence number of the next buffer to write
    bool FStop = false;
    std::exception_ptr FError;
    std::vector<std::thread> FThreads;
};
