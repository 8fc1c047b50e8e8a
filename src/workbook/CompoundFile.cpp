/*
 * Reads and writes OLE compound files through libgsf as a tree of TCompoundEntry storages and
 * streams. ReadCompoundFile checks the signature, opens the bytes in memory and copies every
 * stream into the tree, under limits on entries, total size and depth. WriteCompoundFile and
 * WriteCompoundFileReplacing both build the file with WriteCompound, one into memory and one into
 * a temporary file that TAtomicFile commits. Each entry point calls InitGsf first, and TGRef
 * releases every libgsf object on every path, exceptions included.
 */
#include "workbook/CompoundFile.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gsf/gsf-infile-msole.h>
#include <gsf/gsf-infile.h>
#include <gsf/gsf-input-memory.h>
#include <gsf/gsf-outfile-msole.h>
#include <gsf/gsf-outfile.h>
#include <gsf/gsf-output-memory.h>
#include <gsf/gsf-output-stdio.h>
#include <gsf/gsf-utils.h>

#include "base/Exception.h"
#include "platform/AtomicFile.h"

namespace {

// Owns one GObject reference.
template <class T>
struct TGRef {
    T* P = nullptr;
    TGRef() = default;
    explicit TGRef(T* p) : P(p) {}
    // Releases the held reference once. Copying is deleted so that two owners never unref the same
    // object.
    ~TGRef() { if (P) g_object_unref(P); }
    TGRef(const TGRef&) = delete;
    TGRef& operator=(const TGRef&) = delete;
};

void Quiet(const gchar*, GLogLevelFlags, const gchar*, gpointer) {}

// Runs gsf_init and installs the silencing handlers only on the first call. The function-local
// static makes this happen once even with concurrent callers.
void InitGsf() {
    static const bool done = [] {
        gsf_init();
        // A damaged file is reported by the exception we raise; libgsf's own
        // notes about it would only clutter the terminal and the log.
        for (const char* domain : {"libgsf", "libgsf:msole"})
            g_log_set_handler(domain, static_cast<GLogLevelFlags>(G_LOG_LEVEL_MASK | G_LOG_FLAG_FATAL | G_LOG_FLAG_RECURSION), Quiet, nullptr);
        return true;
    }();
    (void)done;
}

// Case-insensitive only for ASCII letters; every other byte, UTF-8 included, must match exactly.
// "Book" equals "BOOK" but not "Bóok".
bool SameAscii(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        unsigned char x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
        if (x >= 'a' && x <= 'z') x -= 32;
        if (y >= 'a' && y <= 'z') y -= 32;
        if (x != y) return false;
    }
    return true;
}

// Limits against hostile files: the streams together can hold no more than
// the file's bytes, and a real workbook has few entries and little nesting.
struct TReadBudget {
    std::uint64_t BytesLeft;
    // Each entry read, storage or stream, takes one from this count.
    std::uint32_t EntriesLeft = 100000;
};

// Copies the children of dir into into, in libgsf's index order, and recurses into storages. One
// budget is shared by the whole walk, so the limits hold for the whole tree rather than per
// storage.
void ReadChildren(GsfInfile* dir, TCompoundEntry& into, TReadBudget& budget, int depth) {
    if (depth > 32) throw Exception("The file is not a compound file: storages nested too deep");
    int n = gsf_infile_num_children(dir);
    for (int i = 0; i < n; ++i) {
        // The post-decrement checks the count before it drops, so exactly EntriesLeft entries get
        // through.
        if (budget.EntriesLeft-- == 0) throw Exception("The file is not a compound file: too many entries");
        TGRef<GsfInput> child(gsf_infile_child_by_index(dir, i));
        if (!child.P) throw Exception("The file is not a compound file: unreadable entry");
        TCompoundEntry e;
        const char* name = gsf_input_name(child.P);
        e.Name = name ? name : "";
        // A child is treated as a storage only when its child count is not negative.
        if (GSF_IS_INFILE(child.P) && gsf_infile_num_children(GSF_INFILE(child.P)) >= 0) {
            e.IsStorage = true;
            if (GSF_IS_INFILE_MSOLE(child.P)) {
                guint8 id[16];
                if (gsf_infile_msole_get_class_id(GSF_INFILE_MSOLE(child.P), id)) std::memcpy(e.ClassId.data(), id, 16);
            }
            ReadChildren(GSF_INFILE(child.P), e, budget, depth + 1);
        } else {
            gsf_off_t size = gsf_input_size(child.P);
            // For example, in a 600-byte file a first stream claiming 700 bytes fails here.
            // Streams of 300 and 200 bytes would leave 100 for the rest.
            if (size < 0 || static_cast<std::uint64_t>(size) > budget.BytesLeft)
                throw Exception("The file is not a compound file: stream \"" + e.Name + "\" larger than the file");
            budget.BytesLeft -= static_cast<std::uint64_t>(size);
            e.Data.resize(static_cast<std::size_t>(size));
            if (size > 0 && !gsf_input_read(child.P, static_cast<std::size_t>(size), reinterpret_cast<guint8*>(e.Data.data())))
                throw Exception("The file is not a compound file: stream \"" + e.Name + "\" can not be read");
        }
        into.Children.push_back(std::move(e));
    }
}

// Writes the children of from in order. A storage's class id is set only when some byte of it is
// non-zero, and an empty stream is closed without any write.
void WriteChildren(GsfOutfile* dir, const TCompoundEntry& from) {
    for (const TCompoundEntry& e : from.Children) {
        TGRef<GsfOutput> child(gsf_outfile_new_child(dir, e.Name.c_str(), e.IsStorage));
        if (!child.P) throw Exception("Can not create the entry \"" + e.Name + "\" of the compound file");
        bool ok = true;
        if (e.IsStorage) {
            bool hasId = false;
            for (auto b : e.ClassId) hasId |= b != 0;
            if (hasId) gsf_outfile_msole_set_class_id(GSF_OUTFILE_MSOLE(child.P), e.ClassId.data());
            WriteChildren(GSF_OUTFILE(child.P), e);
        } else if (!e.Data.empty()) {
            ok = gsf_output_write(child.P, e.Data.size(), reinterpret_cast<const guint8*>(e.Data.data()));
        }
        // The child is closed even after a failed write, so its entry is finished before the error
        // is raised.
        ok = gsf_output_close(child.P) && ok;
        if (!ok) throw Exception("Can not write the entry \"" + e.Name + "\" of the compound file");
    }
}

}  // namespace

const TCompoundEntry* TCompoundEntry::Find(const std::string& name) const {
    for (const auto& c : Children)
        if (SameAscii(c.Name, name)) return &c;
    return nullptr;
}

// Erases every child with the name, not just the first. Since erase returns the next iterator, no
// element is skipped.
void TCompoundEntry::Remove(const std::string& name) {
    for (auto it = Children.begin(); it != Children.end();)
        it = SameAscii(it->Name, name) ? Children.erase(it) : it + 1;
}

namespace {
// While a file is read, warnings libgsf gives without a log domain (about a
// damaged file) are dropped too; our exception reports the damage.
struct TQuietDefaultDomain {
    guint Id;
    // The handler on the default domain lasts for one read and is removed on every exit,
    // exceptions included.
    TQuietDefaultDomain()
        : Id(g_log_set_handler(nullptr, static_cast<GLogLevelFlags>(G_LOG_LEVEL_WARNING | G_LOG_LEVEL_MESSAGE), Quiet, nullptr)) {}
    ~TQuietDefaultDomain() { g_log_remove_handler(nullptr, Id); }
};
}  // namespace

TCompoundEntry ReadCompoundFile(const std::string& bytes) {
    InitGsf();
    TQuietDefaultDomain quiet;
    static const unsigned char kSig[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
    // Input under 512 bytes, or without the 8-byte signature, is rejected before libgsf sees it.
    if (bytes.size() < 512 || std::memcmp(bytes.data(), kSig, 8) != 0)
        throw Exception("The file is not a compound file");
    // The memory input does not free the buffer, so bytes must outlive input, which it does within
    // this function.
    TGRef<GsfInput> input(gsf_input_memory_new(reinterpret_cast<const guint8*>(bytes.data()),
                                               static_cast<gsf_off_t>(bytes.size()), FALSE));
    GError* err = nullptr;
    TGRef<GsfInfile> ole(gsf_infile_msole_new(input.P, &err));
    if (!ole.P) {
        // libgsf's message is used when it gives one. The GError is freed on both the failure and
        // the success path.
        std::string msg = err && err->message ? err->message : "damaged structure";
        if (err) g_error_free(err);
        throw Exception("The file is not a compound file: " + msg);
    }
    if (err) g_error_free(err);
    TCompoundEntry root;
    root.IsStorage = true;
    guint8 id[16];
    if (gsf_infile_msole_get_class_id(GSF_INFILE_MSOLE(ole.P), id)) std::memcpy(root.ClassId.data(), id, 16);
    // The byte budget starts at the file size, so the streams together can claim no more than the
    // file holds.
    TReadBudget budget{bytes.size()};
    ReadChildren(ole.P, root, budget, 0);
    return root;
}

namespace {
// Writes root through libgsf into sink (closed by the compound file).
void WriteCompound(const TCompoundEntry& root, GsfOutput* sink) {
    // The file is written with 512-byte big blocks and 64-byte small blocks.
    TGRef<GsfOutfile> ole(gsf_outfile_msole_new_full(sink, 512, 64));
    if (!ole.P) throw Exception("Can not create the compound file");
    bool hasId = false;
    for (auto b : root.ClassId) hasId |= b != 0;
    if (hasId) gsf_outfile_msole_set_class_id(GSF_OUTFILE_MSOLE(ole.P), root.ClassId.data());
    try {
        WriteChildren(ole.P, root);
    } catch (...) {
        gsf_output_close(GSF_OUTPUT(ole.P));
        throw;
    }
    if (!gsf_output_close(GSF_OUTPUT(ole.P))) throw Exception("Can not write the compound file");
}
}  // namespace

void WriteCompoundFileReplacing(const TCompoundEntry& root, const std::string& path) {
    InitGsf();
    WriteFileReplacingWith(path, [&](int fd) {
        // The sink owns a FILE on a copy of the descriptor and closes it with the compound file.
        int own = ::dup(fd);
        FILE* f = own >= 0 ? ::fdopen(own, "wb") : nullptr;
        if (!f) {
            // errno is saved first so that close cannot overwrite the dup or fdopen error in the
            // message.
            int e = errno;
            if (own >= 0) ::close(own);
            throw EInOutError("Can not write file \"" + path + "\": " + std::strerror(e), e);
        }
        // Only the duplicate is closed with the sink, so fd stays open for TAtomicFile.
        TGRef<GsfOutput> sink(gsf_output_stdio_new_FILE(path.c_str(), f, FALSE));
        WriteCompound(root, sink.P);
    });
}

std::string WriteCompoundFile(const TCompoundEntry& root) {
    InitGsf();
    TGRef<GsfOutput> sink(gsf_output_memory_new());
    WriteCompound(root, sink.P);  // closes the sink too
    // The bytes are read after WriteCompound has closed the sink, while sink still holds its
    // buffer. The string copies them before the reference is released.
    const guint8* data = gsf_output_memory_get_bytes(GSF_OUTPUT_MEMORY(sink.P));
    return std::string(reinterpret_cast<const char*>(data), static_cast<std::size_t>(gsf_output_size(sink.P)));
}

// Reads in 64 KiB chunks until read returns 0, retrying on EINTR. The fstat size only sets a
// reserve, so a file whose size reads as 0 is still read in full.
std::string ReadWholeFile(const std::string& path) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) throw EInOutError("Can not open file \"" + path + "\": " + std::strerror(errno), errno);
    std::string data;
    struct stat st{};
    if (::fstat(fd, &st) == 0 && st.st_size > 0) data.reserve(static_cast<std::size_t>(st.st_size));
    char buf[65536];
    for (;;) {
        ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0) {
            if (errno == EINTR) continue;
            int e = errno;
            ::close(fd);
            throw EInOutError("Can not read file \"" + path + "\": " + std::strerror(e), e);
        }
        if (n == 0) break;
        data.append(buf, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return data;
}

void WriteFileReplacing(const std::string& path, const std::string& bytes) {
    WriteFileReplacingWith(path, [&](int fd) {
        std::size_t done = 0;
        while (done < bytes.size()) {
            // A short write loops on the remainder. An exception from here leaves the callback
            // before Commit.
            ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
            if (n < 0) {
                if (errno == EINTR) continue;
                throw EInOutError("Can not write file \"" + path + "\": " + std::strerror(errno), errno);
            }
            done += static_cast<std::size_t>(n);
        }
    });
}

void WriteFileReplacingWith(const std::string& path, const std::function<void(int fd)>& write) {
    // The same replacement as every workbook write: the temporary file is removed when the
    // write fails, and a later run removes one a crash left behind.
    TAtomicFile out(path, 0666);
    // Commit runs only if write returns, so any exception it throws leaves the target unreplaced.
    write(out.Fd());
    out.Commit();
}
