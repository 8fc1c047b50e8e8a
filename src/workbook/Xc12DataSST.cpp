// The workbook data model's (Xc12) shared-string table.
#include "workbook/Xc12DataSST.h"

#include <cstring>

#include "base/Exception.h"

namespace {

constexpr std::size_t kChunkSize = 2 << 20;
constexpr std::size_t kOwnChunk = 1 << 16;  // longer texts get a chunk of their own

inline std::uint64_t Mix(std::uint64_t h) {
    h ^= h >> 32;
    h *= 0xD6E8FEB86659FD93ull;
    h ^= h >> 32;
    return h;
}

std::uint32_t HashText(std::string_view s) {
    std::uint64_t h = 0x9E3779B97F4A7C15ull ^ s.size();
    const char* p = s.data();
    std::size_t n = s.size();
    while (n >= 8) {
        std::uint64_t w;
        std::memcpy(&w, p, 8);
        h = Mix(h ^ w) + 0x9E3779B97F4A7C15ull;
        p += 8;
        n -= 8;
    }
    if (n) {
        std::uint64_t w = 0;
        std::memcpy(&w, p, n);
        h = Mix(h ^ w);
    }
    return static_cast<std::uint32_t>(Mix(h));
}

}  // namespace

TXc12DataSST::TXc12DataSST() { FHash.assign(1024, 0); }
TXc12DataSST::~TXc12DataSST() { FreeChunks(); }

char* TXc12DataSST::NewChunk(std::size_t size) {
    FChunks.reserve(FChunks.size() + 1);
    char* p = static_cast<char*>(mapped::Allocate(size));
    FChunks.push_back({p, size});
    FChunkBytes += size;
    return p;
}

void TXc12DataSST::FreeChunks() {
    for (const TChunk& c : FChunks) mapped::Free(c.Data, c.Size);
    FChunks.clear();
}

void TXc12DataSST::Clear() {
    FFreed += FEntries.size() + 1;
    FEntries.clear();
    FEntries.shrink_to_fit();
    FUsed = 0;
    FHoles = {};
    FHash.assign(1024, 0);
    FHashUsed = 0;
    FreeChunks();
    FLooked = {};
    FAppended = {};
    FChunkBytes = 0;
    FColumns.clear();
    FRich.clear();
    FBiffRich.clear();
}

const char* TXc12DataSST::StoreText(std::string_view text, TChunkCursor& cursor) {
    if (text.empty()) return "";
    if (text.size() >= kOwnChunk) {
        char* own = NewChunk(text.size());
        std::memcpy(own, text.data(), text.size());
        return own;
    }
    if (cursor.Left < text.size()) {
        cursor.Pos = NewChunk(kChunkSize);
        cursor.Left = kChunkSize;
    }
    char* p = cursor.Pos;
    std::memcpy(p, text.data(), text.size());
    cursor.Pos += text.size();
    cursor.Left -= text.size();
    return p;
}

bool TXc12DataSST::HashFind(std::string_view text, std::uint32_t hash, std::uint32_t& index) const {
    std::size_t mask = FHash.size() - 1;
    for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
        std::uint64_t v = FHash[i];
        if (v == 0) return false;
        if (static_cast<std::uint32_t>(v >> 32) == hash) {
            std::uint32_t idx = static_cast<std::uint32_t>(v) - 1;
            const TEntry& e = FEntries[idx];
            if (e.Len == text.size() && std::memcmp(e.Text, text.data(), e.Len) == 0) {
                index = idx;
                return true;
            }
        }
    }
}

void TXc12DataSST::HashGrow() {
    decltype(FHash) old(FHash.size() * 2, 0);
    old.swap(FHash);
    std::size_t mask = FHash.size() - 1;
    for (std::uint64_t v : old) {
        if (!v) continue;
        std::size_t i = static_cast<std::uint32_t>(v >> 32) & mask;
        while (FHash[i]) i = (i + 1) & mask;
        FHash[i] = v;
    }
}

void TXc12DataSST::HashInsert(std::uint32_t hash, std::uint32_t index) {
    // Up to three quarters full: linear probes stay within a cache line or two, and a
    // table of millions of distinct texts (a large export) takes half the memory it
    // would at half load, as does the moment it grows (old and new table at once).
    if ((FHashUsed + 1) * 4 > FHash.size() * 3) HashGrow();
    std::size_t mask = FHash.size() - 1;
    std::size_t i = hash & mask;
    while (FHash[i]) i = (i + 1) & mask;
    FHash[i] = (static_cast<std::uint64_t>(hash) << 32) | (index + 1);
    ++FHashUsed;
}

void TXc12DataSST::HashRemove(std::uint32_t index) {
    const TEntry& e = FEntries[index];
    std::uint32_t hash = HashText({e.Text, e.Len});
    std::size_t mask = FHash.size() - 1;
    std::size_t i = hash & mask;
    while (FHash[i] && static_cast<std::uint32_t>(FHash[i]) != index + 1) i = (i + 1) & mask;
    if (!FHash[i]) return;  // not hashed (a duplicate loaded text or a rich entry)
    // Backward-shift deletion keeps every probe chain unbroken.
    std::size_t j = i;
    for (;;) {
        FHash[i] = 0;
        for (;;) {
            j = (j + 1) & mask;
            if (!FHash[j]) {
                --FHashUsed;
                return;
            }
            std::size_t home = static_cast<std::uint32_t>(FHash[j] >> 32) & mask;
            // Move FHash[j] into the gap at i unless its home lies cyclically in (i, j].
            bool stay = (i <= j) ? (i < home && home <= j) : (i < home || home <= j);
            if (!stay) break;
        }
        FHash[i] = FHash[j];
        i = j;
    }
}

std::uint32_t TXc12DataSST::NewSlot(std::string_view text, std::uint32_t refs, bool appended) {
    TEntry e{StoreText(text, appended ? FAppended : FLooked), static_cast<std::uint32_t>(text.size()), refs};
    std::uint32_t index;
    if (!FHoles.empty()) {
        index = FHoles.top();
        FHoles.pop();
        FEntries[index] = e;
    } else {
        index = static_cast<std::uint32_t>(FEntries.size());
        // A large table gets room for millions of entries at once: mapped memory is only
        // backed where entries are written, and no doubling holds old and new together.
        if (index == FEntries.capacity() && index >= kReserveFrom && index < kReserveEntries) FEntries.reserve(kReserveEntries);
        FEntries.push_back(e);
    }
    ++FUsed;
    return index;
}

std::uint32_t TXc12DataSST::AddString(std::string_view text) { return AddHashed(text, HashText(text)); }

bool TXc12DataSST::Appends(std::uint32_t column) {
    if (column >= FColumns.size()) FColumns.resize(column + 1);
    TColumnState& c = FColumns[column];
    if (c.Appending == 0) return false;
    --c.Appending;
    return true;
}

void TXc12DataSST::Counted(std::uint32_t column, bool isNew) {
    TColumnState& c = FColumns[column];
    c.WindowNew += isNew;
    if (++c.Looked % kWindow) return;
    if (c.Looked >= kWarmup && c.WindowNew * 100 >= kNewShare * kWindow) c.Appending = kAppendRun;
    c.WindowNew = 0;
}

void TXc12DataSST::AddStrings(const std::string_view* texts, std::size_t count, std::uint32_t* indexes,
                              const std::uint32_t* columns) {
    constexpr std::size_t kGroup = 16;
    std::uint32_t hashes[kGroup];
    bool append[kGroup] = {};
    // The slot each text's probe stopped at; an index, since adding a text may move the entries.
    constexpr std::uint32_t kNone = 0xFFFFFFFFu;
    std::uint32_t found[kGroup];
    while (count > 0) {
        std::size_t n = count < kGroup ? count : kGroup;
        if (columns)
            for (std::size_t k = 0; k < n; ++k) append[k] = Appends(columns[k]);
        // Bring in, for all texts of the group at once, the hash slot, then the entry it
        // names, then that entry's text; the real lookups below then mostly hit the cache.
        std::size_t mask = FHash.size() - 1;
        for (std::size_t k = 0; k < n; ++k) {
            if (append[k]) continue;
            hashes[k] = HashText(texts[k]);
            __builtin_prefetch(&FHash[hashes[k] & mask]);
        }
        // The probe goes on past slots of other hashes (a text that is not in its home
        // slot), so a displaced entry is brought in as well.
        for (std::size_t k = 0; k < n; ++k) {
            found[k] = kNone;
            if (append[k]) continue;
            for (std::size_t i = hashes[k] & mask;; i = (i + 1) & mask) {
                std::uint64_t v = FHash[i];
                if (v == 0) break;
                if (static_cast<std::uint32_t>(v >> 32) == hashes[k]) {
                    found[k] = static_cast<std::uint32_t>(v) - 1;
                    __builtin_prefetch(&FEntries[found[k]]);
                    break;
                }
            }
        }
        for (std::size_t k = 0; k < n; ++k)
            if (found[k] != kNone) __builtin_prefetch(FEntries[found[k]].Text);
        for (std::size_t k = 0; k < n; ++k) {
            if (append[k]) {
                indexes[k] = NewSlot(texts[k], 1, true);
                continue;
            }
            // Most probes stopped at the text itself: a hit without probing again. (A text
            // added earlier in this group, or behind another of the same hash, is looked up.)
            if (found[k] != kNone) {
                TEntry& e = FEntries[found[k]];
                if (e.Len == texts[k].size() && std::memcmp(e.Text, texts[k].data(), e.Len) == 0) {
                    ++e.Refs;
                    indexes[k] = found[k];
                    if (columns) Counted(columns[k], false);
                    continue;
                }
            }
            if (columns) {
                bool isNew;
                indexes[k] = AddHashed(texts[k], hashes[k], &isNew);
                Counted(columns[k], isNew);
            } else {
                indexes[k] = AddHashed(texts[k], hashes[k]);
            }
        }
        texts += n;
        indexes += n;
        if (columns) columns += n;
        count -= n;
    }
}

std::uint32_t TXc12DataSST::AddHashed(std::string_view text, std::uint32_t hash, bool* isNew) {
    std::uint32_t index;
    if (HashFind(text, hash, index)) {
        ++FEntries[index].Refs;
        if (isNew) *isNew = false;
        return index;
    }
    index = NewSlot(text, 1);
    HashInsert(hash, index);
    if (isNew) *isNew = true;
    return index;
}

std::uint32_t TXc12DataSST::AddLoaded(std::string_view plainText) {
    std::uint32_t hash = HashText(plainText);
    std::uint32_t existing;
    bool known = HashFind(plainText, hash, existing);
    std::uint32_t index = static_cast<std::uint32_t>(FEntries.size());
    FEntries.push_back({StoreText(plainText), static_cast<std::uint32_t>(plainText.size()), 0});
    ++FUsed;
    if (!known) HashInsert(hash, index);
    return index;
}

std::uint32_t TXc12DataSST::AddLoadedRich(std::string_view plainText, std::string_view siInnerXml) {
    std::uint32_t index = static_cast<std::uint32_t>(FEntries.size());
    FEntries.push_back({StoreText(plainText), static_cast<std::uint32_t>(plainText.size()), 0});
    ++FUsed;
    FRich.emplace(index, std::string(siInnerXml));
    return index;
}

std::uint32_t TXc12DataSST::AddLoadedBiff(std::string_view plainText, TBiffRich rich) {
    if (rich.Runs.empty() && rich.Phonetic.empty()) return AddLoaded(plainText);
    std::uint32_t index = static_cast<std::uint32_t>(FEntries.size());
    FEntries.push_back({StoreText(plainText), static_cast<std::uint32_t>(plainText.size()), 0});
    ++FUsed;
    FBiffRich.emplace(index, std::move(rich));
    return index;
}

const TXc12DataSST::TBiffRich* TXc12DataSST::BiffRich(std::uint32_t index) const {
    if (FBiffRich.empty()) return nullptr;
    auto it = FBiffRich.find(index);
    return it == FBiffRich.end() ? nullptr : &it->second;
}

void TXc12DataSST::CheckIndex(std::uint32_t index) const {
    if (index >= FEntries.size() || FEntries[index].Refs == kHole) throw Exception("Index out of range");
}

void TXc12DataSST::AddRef(std::uint32_t index) {
    CheckIndex(index);
    ++FEntries[index].Refs;
}

void TXc12DataSST::Release(std::uint32_t index) {
    CheckIndex(index);
    TEntry& e = FEntries[index];
    if (e.Refs > 1) {
        --e.Refs;
        return;
    }
    // Last reference gone: free the entry.
    ++FFreed;
    HashRemove(index);
    FRich.erase(index);
    FBiffRich.erase(index);
    --FUsed;
    if (index + 1 == FEntries.size()) {
        FEntries.pop_back();
        // Trailing holes go as well; the heap drops them lazily.
        while (!FEntries.empty() && FEntries.back().Refs == kHole) FEntries.pop_back();
        if (!FHoles.empty()) {
            std::vector<std::uint32_t> keep;
            while (!FHoles.empty()) {
                if (FHoles.top() < FEntries.size()) keep.push_back(FHoles.top());
                FHoles.pop();
            }
            for (auto h : keep) FHoles.push(h);
        }
    } else {
        e = {"", 0, kHole};
        FHoles.push(index);
    }
}

std::string_view TXc12DataSST::Text(std::uint32_t index) const {
    if (index >= FEntries.size()) throw Exception("Index out of range");
    const TEntry& e = FEntries[index];
    return {e.Text, e.Len};
}

std::uint32_t TXc12DataSST::RefCount(std::uint32_t index) const {
    if (index >= FEntries.size()) throw Exception("Index out of range");
    return FEntries[index].Refs == kHole ? 0 : FEntries[index].Refs;
}

bool TXc12DataSST::IsHole(std::uint32_t index) const {
    return index < FEntries.size() && FEntries[index].Refs == kHole;
}

const std::string* TXc12DataSST::RichXml(std::uint32_t index) const {
    if (FRich.empty()) return nullptr;
    auto it = FRich.find(index);
    return it == FRich.end() ? nullptr : &it->second;
}

std::size_t TXc12DataSST::MemoryUsed() const {
    // Entries written, not the room mapped for them (backed only where written).
    return FChunkBytes + FEntries.size() * sizeof(TEntry) + FHash.capacity() * sizeof(std::uint64_t);
}
