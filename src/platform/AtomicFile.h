#pragma once
// Files replaced whole: the new content goes to a temporary file in the target's folder,
// is synced and is renamed over the target only when complete, so a crash, a kill or a
// full disk leaves either the old file or the new one, never half of one.
#include <string>

class TAtomicFile {
public:
    // Creates the temporary file beside the target (after CheckTarget). A target that is a
    // symbolic link is replaced where the link points. The new file gets the old one's permission bits, or
    // newMode less the umask when there is no old one. A target that is no regular file (a
    // device such as /dev/null) is written in place. Raises EInOutError when the file
    // cannot be made.
    explicit TAtomicFile(const std::string& target, unsigned newMode = 0666);
    // Not committed: the temporary file is closed and removed.
    ~TAtomicFile();
    TAtomicFile(const TAtomicFile&) = delete;
    TAtomicFile& operator=(const TAtomicFile&) = delete;

    int Fd() const { return FFd; }
    const std::string& TempPath() const { return FTempPath; }
    const std::string& TargetPath() const { return FTargetPath; }  // the link resolved
    // Writes the whole buffer; raises EInOutError naming the target.
    void Write(const void* data, size_t size);
    // Syncs, closes and renames over the target, then syncs the folder.
    void Commit();

    // The file the name stands for: where a symbolic link (or a chain of them) points. A link
    // in a sticky folder others may write to is followed only when it is the user's or the
    // folder owner's (else EInOutError naming the link); crossesForeignLink tells whether a
    // link of another user was followed.
    static std::string ResolveTarget(const std::string& target, bool* crossesForeignLink = nullptr);
    // ResolveTarget, then refuses with EInOutError what must not be written: a named pipe, a
    // socket, a folder or a block device ("... is a socket, not a file"), a file the user may
    // not write ("... is read-only"; for root: one without any write bit), and a missing
    // folder beyond another user's link. Returns the resolved file.
    static std::string CheckTarget(const std::string& target);
    // Copies a file whole in the same way: to holds either its old content or all of from.
    // Raises EInOutError (a full disk, say) with to unchanged.
    static void Copy(const std::string& from, const std::string& to);
    // Removes temporary files that runs which no longer exist left beside the target.
    static void RemoveStale(const std::string& target);

private:
    std::string FTargetPath;
    std::string FTempPath;
    int FFd = -1;
};

// fsync and close; the descriptor is closed whatever happens. 0 or the first errno.
int SyncAndClose(int fd);
