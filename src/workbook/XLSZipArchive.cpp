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
constexpr std::size_t kFileBuf = 1 << 20;
}

TXLSFileStream::TXLSFileStream(const std::string& path) : FPath(path) {
    FFd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (FFd < 0) {
        int err = errno;
        throw EInOutError("Cannot create file \"" + path + "\". " + std::strerror(err), err);
    }
    FBuf.reserve(kFileBuf);
}

TXLSFileStream::TXLSFileStream(int fd, const std::string& path) : FPath(path) {
    FFd = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
    if (FFd < 0) {
        int err = errno;
        throw EInOutError("Cannot create file \"" + path + "\". " + std::strerror(err), err);
    }
    FBuf.reserve(kFileBuf);
}

TXLSFileStream::~TXLSFileStream() {
    if (FFd >= 0) ::close(FFd);
}

void TXLSFileStream::Fail(const char* what, int err) const {
    throw EInOutError(std::string(what) + " \"" + FPath + "\". " + std::strerror(err), err);
}

void TXLSFileStream::Flush() {
    std::size_t done = 0;
    while (done < FBuf.size()) {
        ssize_t n = ::write(FFd, FBuf.data() + done, FBuf.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            Fail("Can not write file", errno);
        }
        done += static_cast<std::size_t>(n);
    }
    FPos += FBuf.size();
    FBuf.clear();
}

void TXLSFileStream::Write(const void* data, std::size_t size) {
    const char* p = static_cast<const char*>(data);
    if (FBuf.size() + size > kFileBuf) {
        Flush();
        if (size >= kFileBuf) {
            FBuf.assign(p, p + size);
            Flush();
            return;
        }
    }
    FBuf.insert(FBuf.end(), p, p + size);
}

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

void Put16(std::vector<unsigned char>& b, std::uint16_t v) {
    b.push_back(static_cast<unsigned char>(v));
    b.push_back(static_cast<unsigned char>(v >> 8));
}
void Put32(std::vector<unsigned char>& b, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<unsigned char>(v >> (8 * i)));
}

void DosNow(std::uint16_t& time, std::uint16_t& date) {
    std::time_t t = std::time(nullptr);
    std::tm tm{};
    localtime_r(&t, &tm);
    time = static_cast<std::uint16_t>((tm.tm_hour << 11) | (tm.tm_min << 5) | (tm.tm_sec / 2));
    int year = tm.tm_year + 1900;
    if (year < 1980) year = 1980;
    date = static_cast<std::uint16_t>(((year - 1980) << 9) | ((tm.tm_mon + 1) << 5) | tm.tm_mday);
}

std::string ZipName(const std::string& name) {
    std::string n = name;
    for (char& c : n)
        if (c == '\\') c = '/';
    if (n.size() >= 2 && n[1] == ':') n.erase(0, 2);
    if (n.rfind("//", 0) == 0) n.erase(0, 2);
    while (!n.empty() && n[0] == '/') n.erase(0, 1);
    return n;
}

constexpr std::uint64_t kMax32 = 0xFFFFFFFFull;
constexpr std::size_t kWindow = 32768;
constexpr int kBuffers = 6;  // buffers in flight: bounds the memory of a write

}  // namespace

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

TXLSZipArchive::~TXLSZipArchive() {
    {
        std::lock_guard<std::mutex> lock(FMutex);
        FStop = true;
    }
    FCond.notify_all();
    for (auto& t : FThreads)
        if (t.joinable()) t.join();
}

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
                job->Out.resize(job->Out.size() * 2);
            }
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

void TXLSZipArchive::Submit() {
    if (FCurLen == 0) return;
    std::unique_lock<std::mutex> lock(FMutex);
    if (FError) {
        FCurLen = 0;
        std::rethrow_exception(FError);
    }
    TBuf& b = *FCur;
    b.Len = FCurLen;
    b.Seq = FNextSeq++;
    b.Dict.assign(FTail.begin(), FTail.end());
    // The dictionary of the next buffer: the last 32 KB of the data so far.
    if (b.Len >= kWindow) {
        FTail.assign(b.In.data() + b.Len - kWindow, b.In.data() + b.Len);
    } else {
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

void TXLSZipArchive::WaitWritten() {
    std::unique_lock<std::mutex> lock(FMutex);
    FCond.wait(lock, [this] { return FWriteSeq == FNextSeq; });
}

void TXLSZipArchive::RethrowWorkerError() {
    std::lock_guard<std::mutex> lock(FMutex);
    if (FError) std::rethrow_exception(FError);
}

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

void TXLSZipArchive::BeginEntry(const std::string& name) {
    TEntry e = NewEntry(name);
    WriteLocalHeader(e, true);
    FEntries.push_back(e);
    FCrc = 0;
    FIn = FOut = 0;
    FTail.clear();
    FInEntry = true;
}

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

void TXLSZipArchive::Close() {
    if (FClosed) return;
    EndEntry();
    FClosed = true;
    std::uint64_t cdStart = FStream.Position();
    std::vector<unsigned char> b;
    for (const TEntry& e : FEntries) {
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
    Put16(b, static_cast<std::uint16_t>(FEntries.size()));
    Put16(b, static_cast<std::uint16_t>(FEntries.size()));
    Put32(b, static_cast<std::uint32_t>(cdEnd - cdStart));
    Put32(b, static_cast<std::uint32_t>(cdStart));
    Put16(b, 0);
    FStream.Write(b.data(), b.size());
}
