#pragma once
// Part of the workbook data model (Xc12). The shared-string table: every distinct text of the
// workbook once, counted by the cells that refer to it.
#include <cstdint>
#include <memory>
#include <queue>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "workbook/MappedAllocator.h"

// Texts are held as UTF-8 exactly as the cells carry them. The .xlsx writer
// applies the "_xHHHH_" escape (a text that looks like such an escape gets
// "_x005F" in front; forbidden control characters become "_xHHHH_"), so a
// reader that decodes those escapes must store the decoded text here.
//
// Slots are never renumbered while cells refer to them: an entry whose count
// drops to 0 becomes a hole (written as an empty string) and the lowest hole is
// reused by the next new text; a hole in the last slot shrinks the table.
class TXc12DataSST {
public:
    TXc12DataSST();
    ~TXc12DataSST();
    TXc12DataSST(const TXc12DataSST&) = delete;
    TXc12DataSST& operator=(const TXc12DataSST&) = delete;

    // Finds or adds text and counts one more reference to it; returns its slot.
    std::uint32_t AddString(std::string_view text);
    // AddString for several texts in order, slots into indexes. The lookups of a
    // large table miss the caches; here they overlap instead of waiting one by one.
    //
    // With columns (the sheet column of each text): a column of nearly unique texts
    // (timestamps, keys) would fill the hash with entries that are never found again,
    // and every lookup would then miss the caches. Such a column's texts are appended
    // as new slots without a lookup instead: the table may hold a text twice (as it
    // does for loaded files), which changes no cell. After kWarmup lookups, a column
    // whose last kWindow looked-up texts were at least kNewShare percent new appends
    // its next kAppendRun texts, then is looked up again for one window, so a column
    // that starts repeating returns to lookups.
    void AddStrings(const std::string_view* texts, std::size_t count, std::uint32_t* indexes,
                    const std::uint32_t* columns = nullptr);
    static constexpr std::uint32_t kWarmup = 1u << 14;
    static constexpr std::uint32_t kWindow = 1u << 10;
    static constexpr std::uint32_t kAppendRun = 1u << 16;
    static constexpr std::uint32_t kNewShare = 97;
    // One reference less; an entry reaching 0 is freed and its slot becomes a hole.
    // Raises "Index out of range" for a slot outside the table.
    void Release(std::uint32_t index);
    // One reference more to an existing entry ("Index out of range" otherwise).
    void AddRef(std::uint32_t index);

    // For readers: appends a slot exactly as read, with no references yet (cells
    // that refer to it call AddRef). A plain text also becomes findable by
    // AddString unless the same text is already in the table. A rich-text entry
    // keeps the inner XML of its si element (runs) for writing back; plainText
    // is what GetAsString shows; rich entries are never matched by AddString.
    std::uint32_t AddLoaded(std::string_view plainText);
    std::uint32_t AddLoadedRich(std::string_view plainText, std::string_view siInnerXml);
    // The .xls sibling of a rich entry: the formatting runs (4 bytes each) and
    // the phonetic block (ExtRst) exactly as read; either may be empty.
    struct TBiffRich {
        std::string Runs;
        std::string Phonetic;
    };
    std::uint32_t AddLoadedBiff(std::string_view plainText, TBiffRich rich);
    const TBiffRich* BiffRich(std::uint32_t index) const;

    // Number of slots, holes included (the sst count attribute).
    std::uint32_t Count() const { return static_cast<std::uint32_t>(FEntries.size()); }
    // Number of entries that are not holes.
    std::uint32_t UsedCount() const { return FUsed; }
    // Entries freed so far (Release to no reference, Clear): while it stays the same the
    // table only grows, and a slot keeps its text (a writer that wrote slots ahead relies on it).
    std::uint64_t Freed() const { return FFreed; }
    bool Empty() const { return FEntries.empty(); }

    // Text of a slot (empty for a hole); "Index out of range" outside the table.
    std::string_view Text(std::uint32_t index) const;
    std::uint32_t RefCount(std::uint32_t index) const;
    bool IsHole(std::uint32_t index) const;
    // The inner XML of a rich-text entry, or nullptr for a plain one.
    const std::string* RichXml(std::uint32_t index) const;

    // Unchecked access for the writers' hot loop.
    std::string_view TextAt(std::uint32_t index) const {
        const TEntry& e = FEntries[index];
        return {e.Text, e.Len};
    }

    void Clear();
    // Bytes held by the table (texts, entries, hash); for measurements.
    std::size_t MemoryUsed() const;

private:
    struct TEntry {
        const char* Text;
        std::uint32_t Len;
        std::uint32_t Refs;  // kHole marks a hole
    };
    static constexpr std::uint32_t kHole = 0xFFFFFFFFu;
    static constexpr std::size_t kReserveFrom = 1u << 16;
    static constexpr std::size_t kReserveEntries = 1u << 25;
    struct TColumnState {
        std::uint32_t Looked = 0;     // lookups so far
        std::uint32_t WindowNew = 0;  // new texts among the lookups of the current window
        std::uint32_t Appending = 0;  // texts still to append without a lookup
    };
    bool Appends(std::uint32_t column);
    void Counted(std::uint32_t column, bool isNew);

    std::uint32_t AddHashed(std::string_view text, std::uint32_t hash, bool* isNew = nullptr);
    std::uint32_t NewSlot(std::string_view text, std::uint32_t refs, bool appended = false);
    struct TChunkCursor {
        char* Pos = nullptr;
        std::size_t Left = 0;
    };
    const char* StoreText(std::string_view text, TChunkCursor& cursor);
    const char* StoreText(std::string_view text) { return StoreText(text, FLooked); }
    void HashInsert(std::uint32_t hash, std::uint32_t index);
    void HashRemove(std::uint32_t index);
    bool HashFind(std::string_view text, std::uint32_t hash, std::uint32_t& index) const;
    void HashGrow();
    void CheckIndex(std::uint32_t index) const;

    std::vector<TEntry, TMappedAllocator<TEntry>> FEntries;
    std::uint32_t FUsed = 0;
    std::uint64_t FFreed = 0;
    std::priority_queue<std::uint32_t, std::vector<std::uint32_t>, std::greater<std::uint32_t>> FHoles;
    // Open addressing, linear probing: (hash << 32) | (slot + 1); 0 = empty.
    // The table doubles at half load so a lookup stays constant time however
    // many distinct texts arrive.
    std::vector<std::uint64_t, TMappedAllocator<std::uint64_t>> FHash;
    std::uint32_t FHashUsed = 0;
    // Texts live in large chunks; a freed text's bytes stay until Clear.
    struct TChunk {
        char* Data;
        std::size_t Size;
    };
    char* NewChunk(std::size_t size);
    void FreeChunks();
    std::vector<TChunk> FChunks;
    // Texts that lookups compare against live apart from appended ones, so the texts
    // that hits touch stay in few pages.
    TChunkCursor FLooked, FAppended;
    std::size_t FChunkBytes = 0;
    std::vector<TColumnState> FColumns;
    std::unordered_map<std::uint32_t, std::string> FRich;
    std::unordered_map<std::uint32_t, TBiffRich> FBiffRich;
};
