#pragma once
// Reads the entries of a zip archive (stored or deflated) from a file or from
// memory. Every size an archive states is checked against the archive's length
// and against the inflate bounds before anything is inflated, and again while
// inflating, so a damaged or hostile archive ends in an error, never in an
// unbounded allocation.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/Exception.h"

// A package refused for what it would inflate to (a zip bomb or close to one);
// callers that know the file's kind say so in their own words.
class EZipLimit : public Exception {
public:
    using Exception::Exception;
};

struct TZipEntry {
    std::string Name;               // as stored, "/" separated
    uint16_t Flags = 0;
    uint16_t Method = 0;            // 0 stored, 8 deflate
    uint32_t Crc = 0;
    uint64_t CompressedSize = 0;
    uint64_t UncompressedSize = 0;
    uint64_t LocalHeaderOffset = 0;
};

class TZipReader {
public:
    // Bounds against zip bombs: the inflated size of one entry and of all the
    // entries read through this reader together.
    static constexpr uint64_t DefaultMaxEntrySize = 4ull << 30;    // 4 GiB
    static constexpr uint64_t DefaultMaxTotalSize = 16ull << 30;   // 16 GiB
    static constexpr size_t MaxEntryCount = 100000;
    // No entry may inflate to more than MaxInflateRatio times its compressed
    // size, unless it stays within InflateRatioFloor: the XML of real
    // workbooks shrinks about tenfold and media hardly at all, while a few
    // KB of deflated zeros make gigabytes.
    static constexpr uint64_t MaxInflateRatio = 200;
    static constexpr uint64_t InflateRatioFloor = 32ull << 20;   // 32 MiB

    // Opens a file; raises when it cannot be opened or is no zip archive.
    static std::unique_ptr<TZipReader> OpenFile(const std::string& fileName);
    // Reads an archive held in memory (the reader keeps its own copy).
    static std::unique_ptr<TZipReader> OpenMemory(std::string data);
    // True when the first four bytes of the file are a zip local header.
    static bool HasZipSignature(const std::string& fileName);

    ~TZipReader();

    const std::vector<TZipEntry>& Entries() const { return FEntries; }
    // The entry of that name, compared ignoring case (part names are
    // case-insensitive); nullptr when the archive has none.
    const TZipEntry* Find(const std::string& name) const;

    // Streams the inflated bytes of an entry to sink in chunks. Checks the
    // stated size and the CRC-32 at the end.
    void Read(const TZipEntry& entry, const std::function<void(const char* data, size_t size)>& sink);
    // The whole inflated entry. Only for parts kept in memory anyway.
    std::string ReadAll(const TZipEntry& entry);
    // Streams the entry's compressed bytes to raw as they are stored, while
    // inflating them into nothing to check the stated size, the bounds and the
    // CRC-32 (raw has seen every byte when a fault is raised at the end: its
    // output must be discarded then). Not counted in TotalInflated.
    void CopyRaw(const TZipEntry& entry, const std::function<void(const char* data, size_t size)>& raw);

    void SetLimits(uint64_t maxEntrySize, uint64_t maxTotalSize) {
        FMaxEntrySize = maxEntrySize;
        FMaxTotalSize = maxTotalSize;
    }
    uint64_t TotalInflated() const { return FTotalInflated; }

private:
    TZipReader() = default;
    void ReadDirectory();
    void Stream(const TZipEntry& entry, const std::function<void(const char*, size_t)>* sink,
                const std::function<void(const char*, size_t)>* raw);
    void ReadAt(uint64_t offset, void* buffer, size_t size) const;
    [[noreturn]] void Damaged(const std::string& detail) const;

    std::string FFileName;   // for messages
    int FFile = -1;
    std::string FMemory;
    bool FInMemory = false;
    uint64_t FSize = 0;
    std::vector<TZipEntry> FEntries;
    std::vector<size_t> FSortedByName;   // indexes into FEntries, by lower-case name
    uint64_t FMaxEntrySize = DefaultMaxEntrySize;
    uint64_t FMaxTotalSize = DefaultMaxTotalSize;
    std::atomic<uint64_t> FTotalInflated{0};   // parts may be read on two threads
};
