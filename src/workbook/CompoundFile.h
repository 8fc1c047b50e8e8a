#pragma once
// The container of .xls files: a compound file of storages and streams, read
// whole into memory and written back (through libgsf). Version 3, 512-byte
// sectors, 4096-byte mini-stream cutoff.
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// One storage or stream of a compound file, in memory.
struct TCompoundEntry {
    std::string Name;
    bool IsStorage = false;
    std::string Data;                      // a stream's bytes
    std::array<std::uint8_t, 16> ClassId{};  // a storage's class id (zero: none)
    std::vector<TCompoundEntry> Children;  // a storage's entries, in file order

    const TCompoundEntry* Find(const std::string& name) const;  // ignoring ASCII case, as the format compares
    void Remove(const std::string& name);
};

// Reads a compound file from its bytes; the root storage is returned. Raises
// "The file is not a compound file" (wrong signature, damaged structure) and
// refuses streams whose total size exceeds what the file can hold.
TCompoundEntry ReadCompoundFile(const std::string& bytes);

// Writes the root storage (its children) as a compound file and returns its bytes.
std::string WriteCompoundFile(const TCompoundEntry& root);
// The same straight into a file: through a temporary file in the target's
// folder that replaces the target only when the compound file is complete and
// synced, so a failed write never leaves a half file where a good one was.
void WriteCompoundFileReplacing(const TCompoundEntry& root, const std::string& path);

// Whole file into memory; "Can not open file" errors carry the system message.
std::string ReadWholeFile(const std::string& path);
// Writes bytes to a temporary file in the target's folder and renames it over
// the target only when everything was written and synced: a failed write never
// leaves a half file where a good one was.
void WriteFileReplacing(const std::string& path, const std::string& bytes);
// The same with what write puts into the open temporary file.
void WriteFileReplacingWith(const std::string& path, const std::function<void(int fd)>& write);
