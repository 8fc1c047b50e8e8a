#include "workbook/XLSZipArchive.h"

#include <zlib.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <unistd.h>

#include "app/Exception.h"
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

struct TXLSZipArchive::TZ {
    z_stream Z{};
    bool Ready = false;
    std::uint32_t Crc = 0;
    std::uint64_t In = 0, Out = 0;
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

}  // namespace

TXLSZipArchive::TXLSZipArchive(TXLSFileStream& stream) : FStream(stream), FZ(std::make_unique<TZ>()) {
    if (deflateInit2(&FZ->Z, 1, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        throw Exception("Can not initialise deflate");
    FZ->Ready = true;
    FOut.resize(kBufSize);
    FCur = std::make_unique<TBuf>(kBufSize);
    for (int i = 0; i < 3; ++i) FFree.push_back(std::make_unique<TBuf>(kBufSize));
    FThread = std::thread([this] { Worker(); });
}

TXLSZipArchive::~TXLSZipArchive() {
    {
        std::lock_guard<std::mutex> lock(FMutex);
        FStop = true;
    }
    FCond.notify_all();
    if (FThread.joinable()) FThread.join();
    if (FZ->Ready) deflateEnd(&FZ->Z);
}

void TXLSZipArchive::Worker() {
    for (;;) {
        std::pair<std::unique_ptr<TBuf>, std::size_t> job;
        {
            std::unique_lock<std::mutex> lock(FMutex);
            FCond.wait(lock, [this] { return FStop || !FQueue.empty(); });
            if (FQueue.empty()) return;
            job = std::move(FQueue.front());
            FQueue.pop_front();
            FBusy = true;
        }
        try {
            if (!FError) Compress(job.first->data(), job.second, false);
        } catch (...) {
            std::lock_guard<std::mutex> lock(FMutex);
            FError = std::current_exception();
        }
        {
            std::lock_guard<std::mutex> lock(FMutex);
            FFree.push_back(std::move(job.first));
            FBusy = false;
        }
        FCond.notify_all();
    }
}

void TXLSZipArchive::Compress(const char* data, std::size_t size, bool finish) {
    TZ& z = *FZ;
    if (size) {
        z.Crc = static_cast<std::uint32_t>(crc32_z(z.Crc, reinterpret_cast<const Bytef*>(data), size));
        z.In += size;
    }
    z.Z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data));
    z.Z.avail_in = static_cast<uInt>(size);
    for (;;) {
        z.Z.next_out = reinterpret_cast<Bytef*>(FOut.data());
        z.Z.avail_out = static_cast<uInt>(FOut.size());
        int rc = deflate(&z.Z, finish ? Z_FINISH : Z_NO_FLUSH);
        if (rc == Z_STREAM_ERROR) throw Exception("Deflate error");
        std::size_t produced = FOut.size() - z.Z.avail_out;
        if (produced) {
            FStream.Write(FOut.data(), produced);
            z.Out += produced;
        }
        if (finish ? rc == Z_STREAM_END : (z.Z.avail_in == 0 && z.Z.avail_out != 0)) break;
    }
}

void TXLSZipArchive::Submit() {
    if (FCurLen == 0) return;
    std::unique_lock<std::mutex> lock(FMutex);
    if (FError) {
        FCurLen = 0;
        std::rethrow_exception(FError);
    }
    FQueue.emplace_back(std::move(FCur), FCurLen);
    FCurLen = 0;
    FCond.notify_all();
    FCond.wait(lock, [this] { return !FFree.empty(); });
    FCur = std::move(FFree.back());
    FFree.pop_back();
}

void TXLSZipArchive::WaitIdle() {
    std::unique_lock<std::mutex> lock(FMutex);
    FCond.wait(lock, [this] { return FQueue.empty() && !FBusy; });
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

void TXLSZipArchive::BeginEntry(const std::string& name) {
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
    WriteLocalHeader(e, true);
    FUpperNames.push_back(upper);
    FEntries.push_back(e);
    deflateReset(&FZ->Z);
    FZ->Crc = 0;
    FZ->In = FZ->Out = 0;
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
    WaitIdle();
    RethrowWorkerError();
    TEntry& e = FEntries.back();
    if (FZ->In == 0) {
        e.Method = 0;
        e.CompSize = 0;
        e.Crc = 0;
        e.Size = 0;
    } else {
        Compress(nullptr, 0, true);
        e.Method = 8;
        e.Crc = FZ->Crc;
        e.Size = FZ->In;
        e.CompSize = FZ->Out;
    }
    // Plain zip has 32-bit sizes; refuse rather than write a package no reader can open.
    if (e.Size > kMax32 || e.CompSize > kMax32)
        throw Exception("The part \"" + e.Name + "\" is too large for a zip archive (over 4 GB)");
    WriteLocalHeader(e, false);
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
