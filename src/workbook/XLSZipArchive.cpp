/*
 * Writes a zip package to a file, deflating each entry's data on worker threads. TXLSFileStream
 * keeps a 1 MB buffer, sends large pieces straight to the file and can patch bytes already
 * written, which is how local headers get their sizes after the data. TXLSZipArchive fills one
 * buffer at a time; Submit queues it with the last 32 KB of earlier data as its dictionary, and
 * workers deflate buffers in parallel, each ending on a sync flush, but write them in submission
 * order so the pieces form one deflate stream with combined CRCs. The expected order is
 * BeginEntry, Write calls, then EndEntry or EndEntryWithPrefix, and finally Close, which lists
 * entries in the central directory.
 */
#include "workbook/XLSZipArchive.h"

#include <isa-l/crc.h>
#include <isa-l/igzip_lib.h>
#include <zlib.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <unistd.h>

#include "base/Exception.h"
#include "workbook/XLSTypes.h"

// ---------------------------------------------------------------- file stream

namespace {
// Size of the stream's buffer; a write that would overflow it flushes the buffer first.
constexpr std::size_t kFileBuf = 1 << 20;
// Pieces of at least 16 KB bypass the buffer.
constexpr std::size_t kDirect = 16 << 10;
// When write-behind is on, each 8 MB written since the last request starts writeback of that
// range.
constexpr std::uint64_t kWriteBehind = 8 << 20;
}  // namespace

// Creates or truncates the file; failure throws EInOutError carrying errno and its text.
TXLSFileStream::TXLSFileStream(const std::string& path) : FPath(path) {
    FFd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (FFd < 0) {
        int err = errno;
        throw EInOutError("Cannot create file \"" + path + "\". " + std::strerror(err), err);
    }
    FBuf.reserve(kFileBuf);
}

// Works on a close-on-exec duplicate, so closing this stream leaves the caller's descriptor open;
// the path is only used in messages.
TXLSFileStream::TXLSFileStream(int fd, const std::string& path) : FPath(path) {
    FFd = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
    if (FFd < 0) {
        int err = errno;
        throw EInOutError("Cannot create file \"" + path + "\". " + std::strerror(err), err);
    }
    FBuf.reserve(kFileBuf);
}

// Only Close flushes; the destructor just closes the descriptor, so bytes still in the buffer are
// not written here.
TXLSFileStream::~TXLSFileStream() {
    if (FFd >= 0) ::close(FFd);
}

void TXLSFileStream::Fail(const char* what, int err) const {
    throw EInOutError(std::string(what) + " \"" + FPath + "\". " + std::strerror(err), err);
}

// Loops over short writes and EINTR. FPos counts bytes in the file, so it is also the file offset
// of the first buffered byte.
void TXLSFileStream::WriteOut(const char* p, std::size_t size) {
    std::size_t done = 0;
    while (done < size) {
        ssize_t n = ::write(FFd, p + done, size - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            Fail("Can not write file", errno);
        }
        done += static_cast<std::size_t>(n);
    }
    FPos += size;
    // The file is synced when it is complete; the disk starts on what is written by now,
    // so that the sync at the end waits for the last part only, not for the whole file.
    if (FWriteBehind && FPos - FSyncFrom >= kWriteBehind) {
        ::sync_file_range(FFd, static_cast<off_t>(FSyncFrom), static_cast<off_t>(FPos - FSyncFrom), SYNC_FILE_RANGE_WRITE);
        FSyncFrom = FPos;
    }
}

void TXLSFileStream::Flush() {
    WriteOut(FBuf.data(), FBuf.size());
    FBuf.clear();
}

// Example: with 1,040,000 bytes buffered, a 20,000-byte write flushes first, and since 20,000 is
// at least 16 KB it then goes straight to the file.
void TXLSFileStream::Write(const void* data, std::size_t size) {
    const char* p = static_cast<const char*>(data);
    if (FBuf.size() + size > kFileBuf) Flush();
    // Large pieces (deflated buffers) go to the file as they are, without a copy.
    if (size >= kDirect) {
        Flush();
        WriteOut(p, size);
        return;
    }
    FBuf.insert(FBuf.end(), p, p + size);
}

// The range must lie within what has been written so far, file plus buffer. Example: FPos 100,
// offset 90, size 30: pwrite patches bytes 90 to 99, then 20 bytes are copied to the buffer's
// start.
void TXLSFileStream::WriteAt(std::uint64_t offset, const void* data, std::size_t size) {
    const char* p = static_cast<const char*>(data);
    // The part still in the buffer is patched there, the rest in the file.
    while (size > 0 && offset < FPos) {
        std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(size, FPos - offset));
        ssize_t w = ::pwrite(FFd, p, n, static_cast<off_t>(offset));
        if (w < 0) {
            if (errno == EINTR) continue;
            Fail("Can not write file", errno);
        }
        p += w;
        offset += static_cast<std::uint64_t>(w);
        size -= static_cast<std::size_t>(w);
    }
    if (size > 0) std::memcpy(FBuf.data() + (offset - FPos), p, size);
}

// The descriptor is marked closed before close runs, so a failing close is not repeated by the
// destructor.
void TXLSFileStream::Close() {
    if (FFd < 0) return;
    Flush();
    int fd = FFd;
    FFd = -1;
    if (::close(fd) != 0) Fail("Can not write file", errno);
}

// ---------------------------------------------------------------- zip archive

// One worker's deflate state: ISA-L's level 1, several times faster than zlib's
// fastest level at a similar size, which matters as the sheet XML of a large
// export runs to hundreds of megabytes.
struct TXLSZipArchive::TZ {
    isal_zstream Z{};
    std::vector<std::uint8_t> LevelBuf = std::vector<std::uint8_t>(ISAL_DEF_LVL1_DEFAULT);
    // SYNC_FLUSH makes each buffer's output end on a byte boundary so outputs can be concatenated;
    // end_of_stream stays 0, so no final block is written and the entry's end appends it.
    void Reset() {
        isal_deflate_init(&Z);
        Z.level = 1;
        Z.level_buf = LevelBuf.data();
        Z.level_buf_size = static_cast<std::uint32_t>(LevelBuf.size());
        Z.gzip_flag = IGZIP_DEFLATE;
        Z.flush = SYNC_FLUSH;
        Z.end_of_stream = 0;
    }
};

namespace {

// Zip headers are little-endian, so the low byte goes first.
void Put16(std::vector<unsigned char>& b, std::uint16_t v) {
    b.push_back(static_cast<unsigned char>(v));
    b.push_back(static_cast<unsigned char>(v >> 8));
}
void Put32(std::vector<unsigned char>& b, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<unsigned char>(v >> (8 * i)));
}

// DOS time stores seconds halved and years from 1980, clamped there. Example: 14:30:51 gives (14
// << 11) | (30 << 5) | 25.
void DosNow(std::uint16_t& time, std::uint16_t& date) {
    std::time_t t = std::time(nullptr);
    std::tm tm{};
    localtime_r(&t, &tm);
    time = static_cast<std::uint16_t>((tm.tm_hour << 11) | (tm.tm_min << 5) | (tm.tm_sec / 2));
    int year = tm.tm_year + 1900;
    if (year < 1980) year = 1980;
    date = static_cast<std::uint16_t>(((year - 1980) << 9) | ((tm.tm_mon + 1) << 5) | tm.tm_mday);
}

// Example: "C:\dir\a.xml" becomes "dir/a.xml": backslashes turn to slashes, then a drive letter, a
// leading "//" and any leading slashes are removed.
std::string ZipName(const std::string& name) {
    std::string n = name;
    for (char& c : n)
        if (c == '\\') c = '/';
    if (n.size() >= 2 && n[1] == ':') n.erase(0, 2);
    if (n.rfind("//", 0) == 0) n.erase(0, 2);
    while (!n.empty() && n[0] == '/') n.erase(0, 1);
    return n;
}

// Largest value of the 32-bit size and offset fields of plain zip.
constexpr std::uint64_t kMax32 = 0xFFFFFFFFull;
// Deflate's window: the most history a dictionary can use.
constexpr std::size_t kWindow = 32768;
constexpr int kBuffers = 6;  // buffers in flight: bounds the memory of a write

}  // namespace

// One buffer becomes FCur for filling and the rest wait in FFree; at least one worker is started.
TXLSZipArchive::TXLSZipArchive(TXLSFileStream& stream, int workers) : FStream(stream) {
    std::size_t outSize = kBufSize + kBufSize / 8 + 1024;  // above deflate's worst case for one buffer
    for (int i = 0; i < kBuffers; ++i) {
        auto b = std::make_unique<TBuf>();
        b->In.resize(kBufSize);
        b->Out.resize(outSize);
        FFree.push_back(std::move(b));
    }
    FCur = std::move(FFree.back());
    FFree.pop_back();
    if (workers < 1) workers = 1;
    for (int i = 0; i < workers; ++i) FThreads.emplace_back([this, i] { Worker(i); });
}

// Workers return only once the queue is empty, so queued buffers are still processed after FStop
// is set.
TXLSZipArchive::~TXLSZipArchive() {
    {
        std::lock_guard<std::mutex> lock(FMutex);
        FStop = true;
    }
    FCond.notify_all();
    for (auto& t : FThreads)
        if (t.joinable()) t.join();
}

// Workers compress in parallel but each waits until FWriteSeq equals its job's Seq before writing.
// FWriteSeq is advanced even after an error, so later jobs never wait forever; once FError is set,
// they skip their writes.
void TXLSZipArchive::Worker(int) {
    TZ z;
    for (;;) {
        std::unique_ptr<TBuf> job;
        {
            std::unique_lock<std::mutex> lock(FMutex);
            FCond.wait(lock, [this] { return FStop || !FQueue.empty(); });
            if (FQueue.empty()) return;
            job = std::move(FQueue.front());
            FQueue.pop_front();
        }
        bool ok = true;
        try {
            // Compress: the previous data as dictionary, ending on a byte boundary.
            z.Reset();
            if (!job->Dict.empty() &&
                isal_deflate_set_dict(&z.Z, reinterpret_cast<std::uint8_t*>(job->Dict.data()),
                                      static_cast<std::uint32_t>(job->Dict.size())) != COMP_OK)
                throw Exception("Deflate error");
            z.Z.next_in = reinterpret_cast<std::uint8_t*>(job->In.data());
            z.Z.avail_in = static_cast<std::uint32_t>(job->Len);
            job->OutLen = 0;
            for (;;) {
                z.Z.next_out = reinterpret_cast<std::uint8_t*>(job->Out.data() + job->OutLen);
                z.Z.avail_out = static_cast<std::uint32_t>(job->Out.size() - job->OutLen);
                if (isal_deflate(&z.Z) != COMP_OK) throw Exception("Deflate error");
                job->OutLen = job->Out.size() - z.Z.avail_out;
                // Room left over means all input is taken and the flush block is out.
                if (z.Z.avail_out != 0) break;
                // Output was full: more may remain, so the buffer doubles and deflate continues
                // where it stopped.
                job->Out.resize(job->Out.size() * 2);
            }
            // CRC of this piece's uncompressed bytes, merged into FCrc in write order.
            job->Crc = crc32_gzip_refl(0, reinterpret_cast<const std::uint8_t*>(job->In.data()), job->Len);
        } catch (...) {
            std::lock_guard<std::mutex> lock(FMutex);
            if (!FError) FError = std::current_exception();
            ok = false;
        }
        // Write in submission order.
        {
            std::unique_lock<std::mutex> lock(FMutex);
            FCond.wait(lock, [&] { return FWriteSeq == job->Seq; });
            ok = ok && !FError;
        }
        if (ok) {
            try {
                FStream.Write(job->Out.data(), job->OutLen);
                // crc32_combine appends this piece's CRC to the running one, given the piece's
                // uncompressed length.
                FCrc = static_cast<std::uint32_t>(crc32_combine(FCrc, job->Crc, static_cast<z_off_t>(job->Len)));
                FIn += job->Len;
                FOut += job->OutLen;
            } catch (...) {
                std::lock_guard<std::mutex> lock(FMutex);
                if (!FError) FError = std::current_exception();
            }
        }
        {
            std::lock_guard<std::mutex> lock(FMutex);
            ++FWriteSeq;
            FFree.push_back(std::move(job));
        }
        FCond.notify_all();
    }
}

// In capture mode the bytes go to the caller's string instead of the archive. Otherwise the buffer
// is queued, and the call blocks until a buffer is free, so at most kBuffers buffers are in use.
void TXLSZipArchive::Submit() {
    if (FCurLen == 0) return;
    if (FCapture) {
        FCapture->append(FCur->In.data(), FCurLen);
        FCurLen = 0;
        return;
    }
    std::unique_lock<std::mutex> lock(FMutex);
    if (FError) {
        FCurLen = 0;
        std::rethrow_exception(FError);
    }
    TBuf& b = *FCur;
    b.Len = FCurLen;
    b.Seq = FNextSeq++;
    // The dictionary is the tail as it stood before this buffer's data.
    b.Dict.assign(FTail.begin(), FTail.end());
    // The dictionary of the next buffer: the last 32 KB of the data so far.
    if (b.Len >= kWindow) {
        // A full window's worth replaces the tail outright.
        FTail.assign(b.In.data() + b.Len - kWindow, b.In.data() + b.Len);
    } else {
        // Example: a 10,000-byte buffer after a 32,768-byte tail grows it to 42,768, then the
        // oldest 10,000 are dropped.
        FTail.insert(FTail.end(), b.In.data(), b.In.data() + b.Len);
        if (FTail.size() > kWindow) FTail.erase(FTail.begin(), FTail.end() - kWindow);
    }
    FQueue.push_back(std::move(FCur));
    FCurLen = 0;
    FCond.notify_all();
    FCond.wait(lock, [this] { return !FFree.empty(); });
    FCur = std::move(FFree.back());
    FFree.pop_back();
}

// Returns once every submitted buffer has been written or skipped.
void TXLSZipArchive::WaitWritten() {
    std::unique_lock<std::mutex> lock(FMutex);
    FCond.wait(lock, [this] { return FWriteSeq == FNextSeq; });
}

void TXLSZipArchive::RethrowWorkerError() {
    std::lock_guard<std::mutex> lock(FMutex);
    if (FError) std::rethrow_exception(FError);
}

// 30 fixed bytes plus the name with no extra field, which is why data offsets elsewhere are Offset
// + 30 + name length. With atEnd false it overwrites the header at e.Offset.
void TXLSZipArchive::WriteLocalHeader(const TEntry& e, bool atEnd) {
    std::vector<unsigned char> h;
    Put32(h, 0x04034B50);
    Put16(h, 20);
    Put16(h, 0);
    Put16(h, e.Method);
    Put16(h, e.Time);
    Put16(h, e.Date);
    Put32(h, e.Crc);
    Put32(h, static_cast<std::uint32_t>(e.CompSize));
    Put32(h, static_cast<std::uint32_t>(e.Size));
    Put16(h, static_cast<std::uint16_t>(e.Name.size()));
    Put16(h, 0);
    h.insert(h.end(), e.Name.begin(), e.Name.end());
    if (atEnd)
        FStream.Write(h.data(), h.size());
    else
        FStream.WriteAt(e.Offset, h.data(), h.size());
}

// Ends any open entry, rejects a name equal to an earlier one ignoring case, surfaces a worker
// error, and refuses offsets beyond 32 bits.
TXLSZipArchive::TEntry TXLSZipArchive::NewEntry(const std::string& name) {
    if (FInEntry) EndEntry();
    TEntry e;
    e.Name = ZipName(name);
    std::string upper = XLSUpperCase(e.Name);
    for (const auto& u : FUpperNames)
        if (u == upper) throw Exception("Duplicate file \"" + name + "\" in Zip");
    RethrowWorkerError();
    e.Offset = FStream.Position();
    if (e.Offset > kMax32) throw Exception("The package is too large for a zip archive (over 4 GB)");
    DosNow(e.Time, e.Date);
    FUpperNames.push_back(upper);
    return e;
}

// The header is written with the values known now and patched at the entry's end; the counters and
// tail are reset, so the entry's first buffer has no dictionary.
void TXLSZipArchive::BeginEntry(const std::string& name) {
    TEntry e = NewEntry(name);
    WriteLocalHeader(e, true);
    FEntries.push_back(e);
    FCrc = 0;
    FIn = FOut = 0;
    FTail.clear();
    FInEntry = true;
}

// Copies into the current buffer as far as it has room, committing each part.
void TXLSZipArchive::Write(const void* data, std::size_t size) {
    const char* p = static_cast<const char*>(data);
    while (size > 0) {
        std::size_t n = std::min(size, BufFree());
        std::memcpy(BufPos(), p, n);
        p += n;
        size -= n;
        BufCommit(n);
    }
}

// An entry with no data is stored (method 0) with zero sizes. Otherwise 03 00 is a final empty
// block with fixed codes: BFINAL 1, type 01, then the 7-bit end code.
void TXLSZipArchive::EndEntry() {
    if (!FInEntry) return;
    FInEntry = false;
    Submit();
    WaitWritten();
    RethrowWorkerError();
    TEntry& e = FEntries.back();
    if (FIn == 0) {
        e.Method = 0;
        e.CompSize = 0;
        e.Crc = 0;
        e.Size = 0;
    } else {
        // The pieces end with sync flushes; a final empty block closes the stream.
        static const unsigned char kFinal[2] = {0x03, 0x00};
        FStream.Write(kFinal, 2);
        e.Method = 8;
        e.Crc = FCrc;
        e.Size = FIn;
        e.CompSize = FOut + 2;
    }
    // Plain zip has 32-bit sizes; refuse rather than write a package no reader can open.
    if (e.Size > kMax32 || e.CompSize > kMax32)
        throw Exception("The part \"" + e.Name + "\" is too large for a zip archive (over 4 GB)");
    WriteLocalHeader(e, false);
}

// For data already compressed, with header values known in advance; the copy must deliver exactly
// compressedSize bytes, or it throws.
void TXLSZipArchive::WriteRawEntry(const std::string& name, std::uint16_t method, std::uint32_t crc,
                                   std::uint64_t compressedSize, std::uint64_t size,
                                   const std::function<void(const TRawSink&)>& copy) {
    TEntry e = NewEntry(name);
    if (size > kMax32 || compressedSize > kMax32)
        throw Exception("The part \"" + e.Name + "\" is too large for a zip archive (over 4 GB)");
    e.Method = method;
    e.Crc = crc;
    e.CompSize = compressedSize;
    e.Size = size;
    WriteLocalHeader(e, true);
    FEntries.push_back(e);
    std::uint64_t written = 0;
    copy([&](const char* data, std::size_t n) {
        written += n;
        if (written > compressedSize) throw Exception("The part \"" + e.Name + "\" is longer than its stated size");
        FStream.Write(data, n);
    });
    if (written != compressedSize) throw Exception("The part \"" + e.Name + "\" is shorter than its stated size");
}

// Zero bytes are reserved after the header for a start written later; the entry stays out of the
// central directory until ListEntry.
void TXLSZipArchive::BeginEntry(const std::string& name, std::size_t prefixRoom) {
    BeginEntry(name);
    TEntry& e = FEntries.back();
    e.PrefixRoom = prefixRoom;
    e.Listed = false;
    std::vector<char> room(prefixRoom);
    FStream.Write(room.data(), room.size());
}

// Buffered entry data is submitted first, so only bytes written after this call are captured.
void TXLSZipArchive::BeginCapture(std::string& text) {
    Submit();
    FCapture = &text;
}

void TXLSZipArchive::EndCapture() {
    Submit();
    FCapture = nullptr;
}

bool TXLSZipArchive::HasEntry(const std::string& name) const {
    std::string upper = XLSUpperCase(ZipName(name));
    for (const auto& u : FUpperNames)
        if (u == upper) return true;
    return false;
}

namespace {
// Deflate blocks bit by bit (least significant bit first, as deflate packs them).
struct TBitOut {
    std::string& Out;
    std::uint32_t Acc = 0;
    int Bits = 0;
    // Bits are added above those pending, and whole bytes leave from the low end.
    void Put(std::uint32_t v, int n) {
        Acc |= v << Bits;
        Bits += n;
        while (Bits >= 8) {
            Out += static_cast<char>(Acc & 0xFF);
            Acc >>= 8;
            Bits -= 8;
        }
    }
    void Align() {
        if (Bits > 0) Put(0, 8 - Bits);
    }
    // A stored block, not final: header, byte boundary, length, its complement, the bytes.
    void Stored(const char* data, std::size_t n) {
        Put(0, 3);
        Align();
        Put(static_cast<std::uint32_t>(n & 0xFFFF), 16);
        Put(static_cast<std::uint32_t>(~n & 0xFFFF), 16);
        Out.append(data, n);
    }
    // An empty block with the fixed codes, not final: 10 bits (header, end-of-block code 0).
    void EmptyFixed() {
        Put(2, 3);
        Put(0, 7);
    }
};
// Bytes of k empty fixed blocks and one empty stored block, from a byte boundary.
std::size_t PadBytes(int k) { return (10 * static_cast<std::size_t>(k) + 3 + 7) / 8 + 4; }
}  // namespace

// Builds exactly size bytes of non-final deflate blocks: the text in stored blocks, then empty
// padding blocks. Empty text still yields one 5-byte block. Example: 100 bytes of text take 105;
// with size 120 the rest, 15, is three empty stored blocks; with rest 11, 11 % 5 = 1 needs a
// 6-byte pad, then one 5-byte block; with rest 1 it fails.
bool TXLSZipArchive::StoredBlocks(const std::string& text, std::size_t size, std::string& out) {
    out.clear();
    TBitOut bits{out};
    std::size_t pos = 0;
    do {
        std::size_t n = std::min<std::size_t>(text.size() - pos, 65535);
        bits.Stored(text.data() + pos, n);
        pos += n;
    } while (pos < text.size());
    if (out.size() > size) return false;
    std::size_t rest = size - out.size();
    // Empty stored blocks take 5 bytes; 6, 7 and 9 (1, 2 or 3 empty fixed blocks before
    // one) make up every remainder from 13 bytes on.
    int shift[5][2] = {{-1, -1}, {1, -1}, {2, -1}, {1, 2}, {3, -1}};
    const int* sh = shift[rest % 5];
    std::size_t need = 0;
    for (int i = 0; i < 2; ++i)
        if (sh[i] >= 0) need += PadBytes(sh[i]);
    if (rest < need || (rest - need) % 5 != 0) return false;
    for (int i = 0; i < 2; ++i) {
        if (sh[i] < 0) continue;
        for (int k = 0; k < sh[i]; ++k) bits.EmptyFixed();
        bits.Stored(nullptr, 0);
    }
    for (std::size_t k = 0; k < (rest - need) / 5; ++k) bits.Stored(nullptr, 0);
    return out.size() == size;
}

// The prefix's blocks overwrite the reserved room just after the header. The body was deflated
// without the prefix as dictionary, so it never refers back into it. The prefix's CRC goes before
// the body's, and the compressed size counts the whole room.
void TXLSZipArchive::EndEntryWithPrefix(const std::string& prefix) {
    if (!FInEntry) return;
    FInEntry = false;
    Submit();
    WaitWritten();
    RethrowWorkerError();
    TEntry& e = FEntries.back();
    std::string blocks;
    std::uint64_t room = e.PrefixRoom;
    if (!StoredBlocks(prefix, static_cast<std::size_t>(room), blocks))
        throw Exception("The start of the part \"" + e.Name + "\" does not fit the room kept for it");
    FStream.WriteAt(e.Offset + 30 + e.Name.size(), blocks.data(), blocks.size());
    static const unsigned char kFinal[2] = {0x03, 0x00};
    FStream.Write(kFinal, 2);
    std::uint32_t head = crc32_gzip_refl(0, reinterpret_cast<const std::uint8_t*>(prefix.data()), prefix.size());
    XLSClearUpperVectors();  // the shared strings come next on this thread
    e.Method = 8;
    e.Crc = static_cast<std::uint32_t>(crc32_combine(head, FCrc, static_cast<z_off_t>(FIn)));
    e.Size = prefix.size() + FIn;
    e.CompSize = room + FOut + 2;
    if (e.Size > kMax32 || e.CompSize > kMax32)
        throw Exception("The part \"" + e.Name + "\" is too large for a zip archive (over 4 GB)");
    WriteLocalHeader(e, false);
}

// Finds the compressed data of an ended entry; the still-open last entry is skipped, and a missing
// name throws.
TXLSZipArchive::TEntryData TXLSZipArchive::EntryData(const std::string& name) const {
    std::string n = ZipName(name);
    for (const TEntry& e : FEntries) {
        if (e.Name != n || (FInEntry && &e == &FEntries.back())) continue;
        TEntryData d;
        d.Offset = e.Offset + 30 + e.Name.size();
        d.CompressedSize = e.CompSize;
        d.Size = e.Size;
        d.Crc = e.Crc;
        return d;
    }
    throw Exception("No ended entry \"" + name + "\" in Zip");
}

// Moves the entry to the end and marks it listed, so the central directory follows the order of
// these calls; an unknown name does nothing.
void TXLSZipArchive::ListEntry(const std::string& name) {
    std::string n = ZipName(name);
    for (std::size_t i = 0; i < FEntries.size(); ++i) {
        if (FEntries[i].Name != n) continue;
        TEntry e = FEntries[i];
        e.Listed = true;
        FEntries.erase(FEntries.begin() + static_cast<std::ptrdiff_t>(i));
        FEntries.push_back(e);
        return;
    }
}

// Ends any open entry, then writes a central directory record for each listed entry and the end
// record with their count, the directory's size and its offset.
void TXLSZipArchive::Close() {
    if (FClosed) return;
    EndEntry();
    FClosed = true;
    std::uint64_t cdStart = FStream.Position();
    std::vector<unsigned char> b;
    std::size_t listed = 0;
    for (const TEntry& e : FEntries) {
        if (!e.Listed) continue;
        ++listed;
        b.clear();
        Put32(b, 0x02014B50);
        Put16(b, 20);
        Put16(b, 20);
        Put16(b, 0);
        Put16(b, e.Method);
        Put16(b, e.Time);
        Put16(b, e.Date);
        Put32(b, e.Crc);
        Put32(b, static_cast<std::uint32_t>(e.CompSize));
        Put32(b, static_cast<std::uint32_t>(e.Size));
        Put16(b, static_cast<std::uint16_t>(e.Name.size()));
        Put16(b, 0);  // extra
        Put16(b, 0);  // comment
        Put16(b, 0);  // disk
        Put16(b, 0);  // internal attributes
        Put32(b, 0x20);
        Put32(b, static_cast<std::uint32_t>(e.Offset));
        b.insert(b.end(), e.Name.begin(), e.Name.end());
        FStream.Write(b.data(), b.size());
    }
    std::uint64_t cdEnd = FStream.Position();
    if (cdEnd > kMax32) throw Exception("The package is too large for a zip archive (over 4 GB)");
    b.clear();
    Put32(b, 0x06054B50);
    Put16(b, 0);
    Put16(b, 0);
    Put16(b, static_cast<std::uint16_t>(listed));
    Put16(b, static_cast<std::uint16_t>(listed));
    Put32(b, static_cast<std::uint32_t>(cdEnd - cdStart));
    Put32(b, static_cast<std::uint32_t>(cdStart));
    Put16(b, 0);
    FStream.Write(b.data(), b.size());
}
