/*
 * Reads zip archives from a file or from memory. Opening finds the end-of-central-directory
 * record, including its zip64 form, and loads every central directory entry with sizes and offsets
 * checked against the archive size. It then builds a case-insensitive name index that refuses
 * duplicate names, and Find looks entries up in that index. Stream reads one entry, stored or
 * deflated through ISA-L, passing inflated bytes to a sink or the stored bytes to a raw callback.
 * Along the way it checks the size limits, the inflation ratio, the running total inflated across
 * entries, the stated size and, outside fuzzing builds, the CRC-32.
 */
#include "workbook/ZipReader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <isa-l/crc.h>
#include <isa-l/igzip_lib.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>

#include "base/Exception.h"
#include "base/StrUtil.h"
#include "workbook/XLSTypes.h"

namespace {

// Standard zip signatures as read little-endian: the local file header, central directory record,
// end of central directory record, zip64 end record, and zip64 locator.
constexpr uint32_t kLocalSig = 0x04034B50;
constexpr uint32_t kCentralSig = 0x02014B50;
constexpr uint32_t kEndSig = 0x06054B50;
constexpr uint32_t kEnd64Sig = 0x06064B50;
constexpr uint32_t kEnd64LocatorSig = 0x07064B50;
// kChunk is the number of stored bytes read per call; kOutChunk is the number of inflated bytes
// asked of each isal_inflate call.
constexpr size_t kChunk = 64 * 1024;
constexpr size_t kOutChunk = 256 * 1024;

// Zip fields are little-endian. Building them byte by byte makes the result independent of
// alignment and host byte order.
uint16_t U16(const unsigned char* p) { return uint16_t(p[0] | (p[1] << 8)); }
uint32_t U32(const unsigned char* p) { return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24); }
uint64_t U64(const unsigned char* p) { return uint64_t(U32(p)) | (uint64_t(U32(p + 4)) << 32); }

}  // namespace

TZipReader::~TZipReader() {
    if (FFile >= 0) ::close(FFile);
}

bool TZipReader::HasZipSignature(const std::string& fileName) {
    int fd = ::open(fileName.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    unsigned char b[4];
    // True only when four bytes can be read and they form a local file header signature.
    bool ok = ::read(fd, b, 4) == 4 && U32(b) == kLocalSig;
    ::close(fd);
    return ok;
}

std::unique_ptr<TZipReader> TZipReader::OpenFile(const std::string& fileName) {
    std::unique_ptr<TZipReader> r(new TZipReader());
    r->FFileName = fileName;
    r->FFile = ::open(fileName.c_str(), O_RDONLY | O_CLOEXEC);
    if (r->FFile < 0)
        throw EInOutError("Can not open file \"" + fileName + "\": " + std::strerror(errno), errno);
    struct stat st {};
    // Anything but a regular file is refused, because the reader depends on a fixed size from
    // fstat and on pread.
    if (::fstat(r->FFile, &st) != 0 || !S_ISREG(st.st_mode))
        throw EInOutError("Can not open file \"" + fileName + "\": not a regular file");
    r->FSize = uint64_t(st.st_size);
    r->ReadDirectory();
    return r;
}

std::unique_ptr<TZipReader> TZipReader::OpenMemory(std::string data) {
    std::unique_ptr<TZipReader> r(new TZipReader());
    r->FFileName = "(memory)";
    r->FMemory = std::move(data);
    r->FInMemory = true;
    r->FSize = r->FMemory.size();
    r->ReadDirectory();
    return r;
}

void TZipReader::Damaged(const std::string& detail) const {
    throw Exception("The zip archive \"" + FFileName + "\" is damaged: " + detail);
}

void TZipReader::ReadAt(uint64_t offset, void* buffer, size_t size) const {
    // Written so that offset + size cannot overflow: size is compared with the room left after
    // offset.
    if (offset > FSize || size > FSize - offset) Damaged("a record lies beyond the end of the file");
    if (FInMemory) {
        std::memcpy(buffer, FMemory.data() + offset, size);
        return;
    }
    auto* p = static_cast<char*>(buffer);
    while (size > 0) {
        // pread can return fewer bytes than asked. The loop continues from where it stopped and
        // retries after EINTR.
        ssize_t n = ::pread(FFile, p, size, off_t(offset));
        if (n < 0) {
            if (errno == EINTR) continue;
            throw EInOutError("Can not read file \"" + FFileName + "\": " + std::strerror(errno), errno);
        }
        // A zero return before size is satisfied means the file is shorter than FSize said.
        if (n == 0) Damaged("unexpected end of file");
        p += n;
        offset += uint64_t(n);
        size -= size_t(n);
    }
}

void TZipReader::ReadDirectory() {
    // 22 bytes is the size of an end record with no comment.
    if (FSize < 22) throw Exception("The file \"" + FFileName + "\" is not a zip archive");
    // The end record sits in the last 22 bytes plus a comment of up to 64 KiB.
    size_t tail = size_t(std::min<uint64_t>(FSize, 22 + 65535));
    std::vector<unsigned char> buf(tail);
    ReadAt(FSize - tail, buf.data(), tail);
    long pos = -1;
    // Scans backward from the last position where a whole 22-byte record fits, so the match
    // nearest the end wins. For example, a 100-byte file gives tail 100 and i running from 78 down
    // to 0.
    for (long i = long(tail) - 22; i >= 0; --i) {
        if (U32(&buf[size_t(i)]) == kEndSig) { pos = i; break; }
    }
    // Without an end record, a file that starts with a local header counts as a damaged zip, and
    // any other file is not a zip at all.
    if (pos < 0) {
        unsigned char head[4] = {0, 0, 0, 0};
        ReadAt(0, head, 4);
        if (U32(head) != kLocalSig) throw Exception("The file \"" + FFileName + "\" is not a zip archive");
        Damaged("the central directory is missing");
    }
    const unsigned char* e = &buf[size_t(pos)];
    uint64_t endOffset = FSize - tail + uint64_t(pos);
    // The entry count, directory size and directory offset sit at bytes 10, 12 and 16 of the end
    // record.
    uint64_t count = U16(e + 10);
    uint64_t dirSize = U32(e + 12);
    uint64_t dirOffset = U32(e + 16);
    // A saturated field means the real value is kept in the zip64 end record.
    if (count == 0xFFFF || dirSize == 0xFFFFFFFF || dirOffset == 0xFFFFFFFF) {
        // Zip64: the locator precedes the end record.
        if (endOffset < 20) Damaged("the zip64 locator is missing");
        unsigned char loc[20];
        ReadAt(endOffset - 20, loc, 20);
        if (U32(loc) != kEnd64LocatorSig) Damaged("the zip64 locator is missing");
        // The locator holds the zip64 end record's offset at byte 8; that record holds the count,
        // size and offset at bytes 32, 40 and 48.
        uint64_t end64 = U64(loc + 8);
        unsigned char r64[56];
        ReadAt(end64, r64, 56);
        if (U32(r64) != kEnd64Sig) Damaged("the zip64 end record is missing");
        count = U64(r64 + 32);
        dirSize = U64(r64 + 40);
        dirOffset = U64(r64 + 48);
    }
    // Checked before FEntries.reserve below, so a large stated count does not decide the
    // allocation.
    if (count > MaxEntryCount) Damaged("too many entries");
    if (dirOffset > FSize || dirSize > FSize - dirOffset) Damaged("the central directory lies beyond the end of the file");
    std::vector<unsigned char> dir(size_t(dirSize) + 1);
    ReadAt(dirOffset, dir.data(), size_t(dirSize));
    size_t p = 0;
    FEntries.reserve(size_t(count));
    for (uint64_t i = 0; i < count; ++i) {
        // Each record needs its 46 fixed bytes before any of its fields is read.
        if (dirSize - p < 46 || U32(&dir[p]) != kCentralSig) Damaged("bad central directory record");
        const unsigned char* c = &dir[p];
        TZipEntry en;
        // Fixed fields of the central record: flags at 8, method at 10, CRC at 16, sizes at 20 and
        // 24, name, extra and comment lengths at 28 to 32, and the local header offset at 42.
        en.Flags = U16(c + 8);
        en.Method = U16(c + 10);
        en.Crc = U32(c + 16);
        en.CompressedSize = U32(c + 20);
        en.UncompressedSize = U32(c + 24);
        size_t nameLen = U16(c + 28), extraLen = U16(c + 30), commentLen = U16(c + 32);
        en.LocalHeaderOffset = U32(c + 42);
        // The name, extra field and comment must also fit within what is left of the directory.
        if (dirSize - p - 46 < nameLen + extraLen + commentLen) Damaged("bad central directory record");
        en.Name.assign(reinterpret_cast<const char*>(c + 46), nameLen);
        const unsigned char* x = c + 46 + nameLen;
        const unsigned char* xe = x + extraLen;
        // Walks the extra fields as id, length, data. A field whose stated length runs past the
        // extra area ends the walk.
        while (xe - x >= 4) {
            uint16_t id = U16(x), len = U16(x + 2);
            if (xe - x - 4 < len) break;
            // Zip64 extra field: it lists 64-bit values only for fields saturated above, in the
            // order uncompressed size, compressed size, local header offset. So each value is
            // taken only when its 32-bit field was 0xFFFFFFFF.
            if (id == 0x0001) {
                const unsigned char* z = x + 4;
                const unsigned char* ze = z + len;
                if (en.UncompressedSize == 0xFFFFFFFF && ze - z >= 8) { en.UncompressedSize = U64(z); z += 8; }
                if (en.CompressedSize == 0xFFFFFFFF && ze - z >= 8) { en.CompressedSize = U64(z); z += 8; }
                if (en.LocalHeaderOffset == 0xFFFFFFFF && ze - z >= 8) { en.LocalHeaderOffset = U64(z); z += 8; }
            }
            x += 4 + len;
        }
        if (en.Name.empty() || en.Name.find('\0') != std::string::npos) Damaged("an entry has no valid name");
        // Entry data must lie before the central directory: its local header starts below
        // dirOffset, and its compressed size fits in the span up to it. The local header's own
        // length is checked later, in Stream.
        if (en.LocalHeaderOffset >= dirOffset || en.CompressedSize > dirOffset - en.LocalHeaderOffset)
            Damaged("entry \"" + en.Name + "\" lies outside the archive");
        p += 46 + nameLen + extraLen + commentLen;
        FEntries.push_back(std::move(en));
    }
    // FSortedByName holds entry indices ordered by lowercased name, while FEntries stays in
    // directory order.
    FSortedByName.resize(FEntries.size());
    for (size_t i = 0; i < FEntries.size(); ++i) FSortedByName[i] = i;
    // Lowercased names are computed once, for both the sort and the duplicate check.
    std::vector<std::string> lower(FEntries.size());
    for (size_t i = 0; i < FEntries.size(); ++i) lower[i] = LowerCase(FEntries[i].Name);
    std::sort(FSortedByName.begin(), FSortedByName.end(), [&](size_t a, size_t b) { return lower[a] < lower[b]; });
    // Two entries of one name make the package ambiguous: refuse it.
    for (size_t i = 1; i < FSortedByName.size(); ++i) {
        // After sorting, equal names are adjacent, so one pass finds names that differ only in
        // case, such as "xl/Workbook.xml" and "xl/workbook.xml".
        if (lower[FSortedByName[i]] == lower[FSortedByName[i - 1]])
            Damaged("duplicate entry \"" + FEntries[FSortedByName[i]].Name + "\"");
    }
}

const TZipEntry* TZipReader::Find(const std::string& name) const {
    std::string key = LowerCase(name);
    // Binary search over the index; LowerCase runs again for each name compared, so lookup ignores
    // case just as the duplicate rule does.
    auto it = std::lower_bound(FSortedByName.begin(), FSortedByName.end(), key,
                               [&](size_t i, const std::string& k) { return LowerCase(FEntries[i].Name) < k; });
    // lower_bound yields the first name not below key, which is a match only when it is equal.
    if (it != FSortedByName.end() && LowerCase(FEntries[*it].Name) == key) return &FEntries[*it];
    return nullptr;
}

void TZipReader::Read(const TZipEntry& entry, const std::function<void(const char*, size_t)>& sink) {
    Stream(entry, &sink, nullptr);
}

void TZipReader::CopyRaw(const TZipEntry& entry, const std::function<void(const char*, size_t)>& raw) {
    Stream(entry, nullptr, &raw);
}

void TZipReader::Stream(const TZipEntry& entry, const std::function<void(const char*, size_t)>* sink,
                        const std::function<void(const char*, size_t)>* raw) {
    // Bit 0 of the general purpose flags marks encryption.
    if (entry.Flags & 1) Damaged("entry \"" + entry.Name + "\" is encrypted");
    if (entry.Method != 0 && entry.Method != 8)
        Damaged("entry \"" + entry.Name + "\" uses the unsupported compression method " + std::to_string(entry.Method));
    if (entry.UncompressedSize > FMaxEntrySize)
        throw EZipLimit("Zip entry \"" + entry.Name + "\" exceeds the inflated size limit of " +
                        std::to_string(FMaxEntrySize) + " bytes");
    // Entries at or below InflateRatioFloor skip this test. Above it, dividing avoids the overflow
    // that multiplying the compressed size could cause, and a compressed size of zero is always
    // refused.
    if (entry.UncompressedSize > InflateRatioFloor && entry.UncompressedSize / MaxInflateRatio >= entry.CompressedSize)
        throw EZipLimit("the part \"" + entry.Name + "\" would inflate to " + std::to_string(entry.UncompressedSize) +
                        " bytes from " + std::to_string(entry.CompressedSize) + ", more than " +
                        std::to_string(MaxInflateRatio) + " times its compressed size");
    // The allowance left cannot go below zero even when FTotalInflated has passed FMaxTotalSize.
    // Raw copies are exempt.
    if (raw == nullptr && entry.UncompressedSize > FMaxTotalSize - std::min<uint64_t>(FMaxTotalSize, FTotalInflated.load()))
        throw EZipLimit("The zip archive \"" + FFileName + "\" exceeds the inflated size limit of " +
                        std::to_string(FMaxTotalSize) + " bytes");
    unsigned char lh[30];
    ReadAt(entry.LocalHeaderOffset, lh, 30);
    if (U32(lh) != kLocalSig) Damaged("bad local header of entry \"" + entry.Name + "\"");
    // Data starts after the local header's 30 bytes plus its own name and extra lengths, read at
    // 26 and 28; these can differ from the central record's lengths.
    uint64_t dataOffset = entry.LocalHeaderOffset + 30 + U16(lh + 26) + U16(lh + 28);
    if (dataOffset > FSize || entry.CompressedSize > FSize - dataOffset)
        Damaged("entry \"" + entry.Name + "\" lies outside the archive");
    if (entry.Method == 0 && entry.CompressedSize != entry.UncompressedSize)
        Damaged("stored entry \"" + entry.Name + "\" has inconsistent sizes");

    // ISA-L inflates (and sums) several times as fast as zlib; the CRC-32
    // is that of gzip.
    uint64_t produced = 0;
    uint32_t crc = 0;
    std::vector<char> in(kChunk), out(kOutChunk);
    uint64_t remaining = entry.CompressedSize;
    uint64_t offset = dataOffset;
    // Every output chunk passes through emit, which stops as soon as output exceeds the stated
    // size instead of after the whole entry.
    auto emit = [&](const char* data, size_t n) {
        produced += n;
        if (produced > entry.UncompressedSize)
            Damaged("entry \"" + entry.Name + "\" inflates beyond its stated size");
        if (sink) (*sink)(data, n);
    };
    // Stored data goes to raw and, through emit, to sink, with the CRC summed on the way.
    if (entry.Method == 0) {
        while (remaining > 0) {
            size_t n = size_t(std::min<uint64_t>(remaining, kChunk));
            ReadAt(offset, in.data(), n);
            offset += n;
            remaining -= n;
            if (raw) (*raw)(in.data(), n);
            crc = crc32_gzip_refl(crc, reinterpret_cast<const unsigned char*>(in.data()), n);
            XLSClearUpperVectors();  // before the sink parses on this thread
            emit(in.data(), n);
        }
    } else {
        auto state = std::make_unique<inflate_state>();
        isal_inflate_init(state.get());
        state->crc_flag = ISAL_GZIP_NO_HDR;   // the CRC of what comes out, nothing around the stream
        inflate_state& st = *state;
        // Loops until ISA-L reports the final block finished. New input is read only once the
        // previous chunk has been fully consumed.
        while (st.block_state != ISAL_BLOCK_FINISH) {
            if (st.avail_in == 0 && remaining > 0) {
                size_t n = size_t(std::min<uint64_t>(remaining, kChunk));
                ReadAt(offset, in.data(), n);
                offset += n;
                remaining -= n;
                if (raw) (*raw)(in.data(), n);
                st.next_in = reinterpret_cast<uint8_t*>(in.data());
                st.avail_in = uint32_t(n);
            }
            // The input left before this call, used to tell whether the call made progress.
            uint32_t before = st.avail_in;
            st.next_out = reinterpret_cast<uint8_t*>(out.data());
            st.avail_out = uint32_t(out.size());
            int rc = isal_inflate(&st);
            XLSClearUpperVectors();
            // A negative return code means the deflate data is malformed.
            if (rc < 0) Damaged("entry \"" + entry.Name + "\" can not be inflated");
            size_t n = out.size() - st.avail_out;
            if (n > 0) emit(out.data(), n);
            if (st.block_state == ISAL_BLOCK_FINISH) break;
            // Nothing read and nothing made: the stream ends before its end.
            if (n == 0 && st.avail_in == before && (st.avail_in > 0 || remaining == 0))
                Damaged("entry \"" + entry.Name + "\" is truncated");
        }
        // Because ISAL_GZIP_NO_HDR was set, the state's crc holds the CRC-32 of all output.
        crc = st.crc;
        // The copy is every stored byte, including any the deflate stream leaves after its end.
        while (raw && remaining > 0) {
            size_t n = size_t(std::min<uint64_t>(remaining, kChunk));
            ReadAt(offset, in.data(), n);
            offset += n;
            remaining -= n;
            (*raw)(in.data(), n);
        }
    }
    // Only inflating reads count toward the archive total checked above.
    if (!raw) FTotalInflated += produced;
    // Catches output shorter than stated; output longer than stated was already refused in emit.
    if (produced != entry.UncompressedSize) Damaged("entry \"" + entry.Name + "\" is shorter than its stated size");
#ifndef FUZZING_BUILD_MODE_UNSAFE_FOR_PRODUCTION
    if (crc != entry.Crc) Damaged("CRC error in entry \"" + entry.Name + "\"");
#endif
}

std::string TZipReader::ReadAll(const TZipEntry& entry) {
    std::string result;
    // Reserve only after the bounds are known to hold (Read checks them first).
    bool reserved = false;
    // An entry with no output never calls the lambda, so nothing is reserved and the result is an
    // empty string.
    Read(entry, [&](const char* d, size_t n) {
        if (!reserved) { result.reserve(size_t(entry.UncompressedSize)); reserved = true; }
        result.append(d, n);
    });
    return result;
}
