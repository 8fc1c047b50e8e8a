// Whole-file replacement, the lock between runs, file modes and the settings folder.
#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>

#include "platform/AtomicFile.h"
#include "platform/FileLock.h"
#include "platform/Folders.h"
#include "support/TestSupport.h"

using namespace testsupport;

namespace {
int OpenDescriptors() {
    int n = 0;
    DIR* d = opendir("/proc/self/fd");
    while (dirent* e = readdir(d)) n += e->d_name[0] != '.';
    closedir(d);
    return n;
}

std::vector<std::string> FolderNames(const std::string& folder) {
    std::vector<std::string> names;
    DIR* d = opendir(folder.c_str());
    while (dirent* e = readdir(d))
        if (e->d_name[0] != '.' || (e->d_name[1] && e->d_name[1] != '.')) names.push_back(e->d_name);
    closedir(d);
    std::sort(names.begin(), names.end());
    return names;
}

unsigned ModeOf(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 ? st.st_mode & 0777 : 01000;
}

// Sets or clears an environment variable for the life of the object.
struct TEnv {
    std::string Name;
    bool Had;
    std::string Old;
    TEnv(const std::string& name, const char* value) : Name(name) {
        const char* o = std::getenv(name.c_str());
        Had = o != nullptr;
        if (o) Old = o;
        if (value) setenv(name.c_str(), value, 1);
        else unsetenv(name.c_str());
    }
    ~TEnv() {
        if (Had) setenv(Name.c_str(), Old.c_str(), 1);
        else unsetenv(Name.c_str());
    }
};
}  // namespace

// A failed sync still closes the temporary file's descriptor and reports the sync's error.
TEST(AtomicFile, FailedSyncClosesAndReports) {
    TempDir dir;
    std::string path = dir.File("a.ini");
    // fsync refuses a pipe: a FIFO where the temporary file goes makes the sync fail.
    std::string tmp = path + ".tmp" + std::to_string(getpid());
    ASSERT_EQ(mkfifo(tmp.c_str(), 0600), 0);
    int reader = open(tmp.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    int before = OpenDescriptors();
    std::string error = ErrorOf([&] { WriteFileAtomic(path, "x=1\n"); });
    EXPECT_NE(error.find("Cannot write"), std::string::npos) << error;
    EXPECT_NE(error.find("Invalid argument"), std::string::npos) << error;
    EXPECT_EQ(OpenDescriptors(), before);
    EXPECT_FALSE(FileExists(path));
    close(reader);

    int pipes[2];
    ASSERT_EQ(pipe(pipes), 0);
    EXPECT_EQ(SyncAndClose(pipes[1]), EINVAL);
    EXPECT_EQ(fcntl(pipes[1], F_GETFD), -1);  // closed all the same
    close(pipes[0]);
}

TEST(AtomicFile, ReplacesWholeKeepsModeFollowsLinksAndCleansUp) {
    TempDir dir;
    std::string target = dir.File("t.xlsx");
    WriteFile(target, "old");
    chmod(target.c_str(), 0640);
    {
        TAtomicFile f(target);
        f.Write("new", 3);
        EXPECT_EQ(ReadFile(target), "old");  // nothing shows before the commit
        f.Commit();
    }
    EXPECT_EQ(ReadFile(target), "new");
    EXPECT_EQ(ModeOf(target), 0640u);
    {
        TAtomicFile f(target);
        f.Write("lost", 4);
    }  // not committed
    EXPECT_EQ(ReadFile(target), "new");
    EXPECT_EQ(FolderNames(dir.Path()), (std::vector<std::string>{"t.xlsx"}));

    // A link is written where it points and stays a link.
    ASSERT_EQ(mkdir(dir.File("real").c_str(), 0755), 0);
    WriteFile(dir.File("real/r.xlsx"), "r");
    ASSERT_EQ(symlink("real/r.xlsx", dir.File("link.xlsx").c_str()), 0);
    {
        TAtomicFile f(dir.File("link.xlsx"));
        f.Write("via link", 8);
        f.Commit();
    }
    struct stat st;
    ASSERT_EQ(lstat(dir.File("link.xlsx").c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    EXPECT_EQ(ReadFile(dir.File("real/r.xlsx")), "via link");

    // A device is written as it is, never replaced by a file.
    {
        TAtomicFile f("/dev/null");
        f.Write("x", 1);
        f.Commit();
    }
    ASSERT_EQ(stat("/dev/null", &st), 0);
    EXPECT_TRUE(S_ISCHR(st.st_mode));

    // A temporary file of a run that is gone is removed; one of a live run stays.
    pid_t child = fork();
    if (child == 0) _exit(0);
    waitpid(child, nullptr, 0);
    std::string dead = dir.File(".t.xlsx." + std::to_string(child) + "-1.smtmp");
    std::string live = dir.File(".t.xlsx." + std::to_string(getpid()) + "-2.smtmp");
    WriteFile(dead, "half");
    WriteFile(live, "busy");
    TAtomicFile::RemoveStale(target);
    EXPECT_FALSE(FileExists(dead));
    EXPECT_TRUE(FileExists(live));
}

// A copy that cannot be completed (the file-size limit stands for a full disk) leaves the
// destination as it was and says why.
TEST(AtomicFile, CopyFailsWholeWhenTheDiskFills) {
    TempDir dir;
    std::string from = dir.File("big"), to = dir.File("big.bak");
    WriteFile(from, std::string(200000, 'n'));
    WriteFile(to, "good backup");
    pid_t child = fork();
    if (child == 0) {
        signal(SIGXFSZ, SIG_IGN);
        struct rlimit lim = {50000, 50000};
        setrlimit(RLIMIT_FSIZE, &lim);
        std::string error = ErrorOf([&] { TAtomicFile::Copy(from, to); });
        _exit(error.find("File too large") != std::string::npos ? 0 : 1);
    }
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(ReadFile(to), "good backup");
    EXPECT_EQ(FolderNames(dir.Path()), (std::vector<std::string>{"big", "big.bak"}));
}

TEST(FileLock, OneHolderOthersWaitAndTheKernelReleasesACrashedOne) {
    TempDir dir;
    std::string lock = dir.File("t.xlsx.lock");
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    pid_t child = fork();
    if (child == 0) {
        long other = 0;
        auto held = TFileLock::Acquire(lock, 5, other);
        char c = held ? '1' : '0';
        (void)!write(ready[1], &c, 1);
        pause();
        _exit(0);
    }
    char c = 0;
    ASSERT_EQ(read(ready[0], &c, 1), 1);
    ASSERT_EQ(c, '1');
    long holder = 0;
    EXPECT_EQ(TFileLock::Acquire(lock, 0.3, holder), nullptr);
    EXPECT_EQ(holder, child);
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    auto mine = TFileLock::Acquire(lock, 2, holder);
    ASSERT_NE(mine, nullptr);
    EXPECT_EQ(ReadFile(lock), std::to_string(getpid()) + "\n");
    mine.reset();
    EXPECT_FALSE(FileExists(lock));
    close(ready[0]);
    close(ready[1]);
}

// Files the program creates are the user's alone; an existing file keeps its mode.
TEST(FileModes, NewFilesOwnerOnlyExistingKeepTheirs) {
    TempDir dir;
    WriteFileAtomic(dir.File("new.ini"), "a=1\n");
    EXPECT_EQ(ModeOf(dir.File("new.ini")), 0600u);
    WriteFile(dir.File("old.ini"), "a=0\n");
    chmod(dir.File("old.ini").c_str(), 0644);
    WriteFileAtomic(dir.File("old.ini"), "a=1\n");
    EXPECT_EQ(ModeOf(dir.File("old.ini")), 0644u);
    WriteFileAtomic(dir.File("old.ini"), "secret\n", 0600, true);
    EXPECT_EQ(ModeOf(dir.File("old.ini")), 0600u);

    std::FILE* f = OpenFileOwnerOnly(dir.File("run.log"), true);
    ASSERT_NE(f, nullptr);
    std::fclose(f);
    EXPECT_EQ(ModeOf(dir.File("run.log")), 0600u);
    chmod(dir.File("run.log").c_str(), 0640);
    f = OpenFileOwnerOnly(dir.File("run.log"), false);
    ASSERT_NE(f, nullptr);
    std::fclose(f);
    EXPECT_EQ(ModeOf(dir.File("run.log")), 0640u);
}

TEST(SettingsFolder, HomeFromPasswdAndOnlyAFolderOfOurOwn) {
    {
        TEnv home("HOME", nullptr);
        struct passwd* pw = getpwuid(geteuid());
        ASSERT_NE(pw, nullptr);
        EXPECT_EQ(GetHomeFolder(), pw->pw_dir);
        EXPECT_NE(GetHomeFolder(), "/tmp");
    }
    TempDir dir;
    TEnv xdg("XDG_CONFIG_HOME", dir.Path().c_str());
    EXPECT_EQ(GetAppDataFolder("Mine"), dir.File("Mine/"));
    EXPECT_EQ(ModeOf(dir.File("Mine")), 0700u);
    ASSERT_EQ(mkdir(dir.File("Open").c_str(), 0777), 0);
    chmod(dir.File("Open").c_str(), 0777);
    EXPECT_NE(ErrorOf([] { GetAppDataFolder("Open"); }).find("may be written by other users"), std::string::npos);
    if (geteuid() == 0) {  // only root can give a folder away
        ASSERT_EQ(mkdir(dir.File("Theirs").c_str(), 0700), 0);
        ASSERT_EQ(chown(dir.File("Theirs").c_str(), 4321, 4321), 0);
        EXPECT_NE(ErrorOf([] { GetAppDataFolder("Theirs"); }).find("belongs to another user"), std::string::npos);
    }
}
