// What a run may write to: links planted by other users in shared folders are not followed,
// read-only files are left alone, pipes, sockets and folders are refused, character
// devices are written in place.
#include <gtest/gtest.h>

#include <pwd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <filesystem>

#include "automation/ExportSupport.h"
#include "support/TestSupport.h"

using namespace testsupport;
using namespace exportsupport;

namespace {
struct TCase {
    std::string target;  // out=
    std::string says;    // expected in the output; "" for a run that succeeds
};

// Runs an argument export of table t into out, as user (when not empty), bounded in time
// so that a run stuck on a pipe fails instead of hanging.
TRun Export(const TempDir& dir, const std::string& out, const std::string& user = "") {
    std::string cmd = "cd " + ShellQuote(dir.Path()) + " && " +
                      (user.empty() ? std::string() : "runuser -u " + user + " -- ") + "env HOME=" +
                      ShellQuote(dir.Path()) + " XDG_CONFIG_HOME=" + ShellQuote(dir.File(".config")) +
                      " timeout 30 " + ShellQuote(ExePath()) + " dbtype=SQLite database=d.db table=t out=" +
                      ShellQuote(out) + " 2>&1";
    TRun r;
    r.code = Run(cmd, &r.out);
    return r;
}

uid_t Nobody() {
    passwd* pw = getpwnam("nobody");
    return pw ? pw->pw_uid : 65534;
}

void MakeSocket(const std::string& path) {
    int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::snprintf(addr.sun_path, sizeof addr.sun_path, "%s", path.c_str());
    ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0) << path;
    close(fd);
}

void MakeSource(const TempDir& dir) {
    MakeSqliteFile(dir.File("d.db"), "create table t (a integer, b text); insert into t values (1, 'x'), (2, 'y');");
}
}  // namespace

// A pipe would hang the run in open(); a socket or a folder cannot hold a workbook; a
// read-only file is the user's statement that it is not to be replaced (root included).
TEST(TargetKinds, NoFilesRefusedReadOnlyKeptDevicesWritten) {
    TempDir dir;
    MakeSource(dir);
    ASSERT_EQ(mkfifo(dir.File("pipe.xlsx").c_str(), 0644), 0);
    MakeSocket(dir.File("sock.xlsx"));
    std::filesystem::create_directories(dir.File("folder.xlsx"));
    ASSERT_EQ(Export(dir, "ro.xlsx").code, 0);
    chmod(dir.File("ro.xlsx").c_str(), 0444);
    const std::string readOnly = ReadFile(dir.File("ro.xlsx"));
    ASSERT_EQ(symlink("/dev/null", dir.File("null.xlsx").c_str()), 0);
    const TCase cases[] = {
        {"pipe.xlsx", "/pipe.xlsx\" is a named pipe (FIFO), not a file"},
        {"sock.xlsx", "/sock.xlsx\" is a socket, not a file"},
        {"folder.xlsx", "/folder.xlsx\" is a folder, not a file"},
        {"ro.xlsx", "/ro.xlsx\" is read-only"},
        {"null.xlsx", ""},  // a link to /dev/null
    };
    for (const auto& c : cases) {
        TRun r = Export(dir, c.target);
        if (c.says.empty()) {
            EXPECT_EQ(r.code, 0) << c.target << "\n" << r.out;
            continue;
        }
        EXPECT_NE(r.code, 0) << c.target << "\n" << r.out;
        EXPECT_NE(r.out.find(c.says), std::string::npos) << c.target << "\n" << r.out;
    }
    EXPECT_EQ(ReadFile(dir.File("ro.xlsx")), readOnly);
    EXPECT_FALSE(FileExists(dir.File("ro.xlsx.bak")));
}

// A user who may not write a file (here nobody, and a file of its own made 0444) gets it
// refused; its writable files are replaced as before.
TEST(TargetKinds, ReadOnlyForAnOrdinaryUser) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to run as nobody";
    TempDir dir;
    MakeSource(dir);
    chmod(dir.Path().c_str(), 0777);
    chmod(dir.File("d.db").c_str(), 0644);
    ASSERT_EQ(Export(dir, "mine.xlsx", "nobody").code, 0);
    ASSERT_EQ(Export(dir, "mine.xlsx", "nobody").code, 0);  // its own writable file is replaced
    chmod(dir.File("mine.xlsx").c_str(), 0444);
    const std::string before = ReadFile(dir.File("mine.xlsx"));
    TRun r = Export(dir, "mine.xlsx", "nobody");
    EXPECT_NE(r.code, 0) << r.out;
    EXPECT_NE(r.out.find("/mine.xlsx\" is read-only"), std::string::npos) << r.out;
    EXPECT_EQ(ReadFile(dir.File("mine.xlsx")), before);
}

// The kernel's rule for links in sticky folders that everyone may write (/tmp): followed
// only when the link is the user's or the folder owner's. Missing folders are never made on
// the far side of another user's link, sticky folder or not.
TEST(TargetKinds, LinksOfOtherUsersInSharedFolders) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to plant a link as another user";
    TempDir dir;
    MakeSource(dir);
    std::string shared = "/tmp/sheetmere-links-" + std::to_string(getpid());
    std::filesystem::remove_all(shared);
    ASSERT_EQ(mkdir(shared.c_str(), 0755), 0);
    chmod(shared.c_str(), 01777);
    std::filesystem::create_directories(dir.File("private"));
    chmod(dir.File("private").c_str(), 0700);
    auto plant = [&](const std::string& link, const std::string& to, uid_t owner) {
        ASSERT_EQ(symlink(to.c_str(), link.c_str()), 0) << link;
        ASSERT_EQ(lchown(link.c_str(), owner, static_cast<gid_t>(-1)), 0) << link;
    };
    plant(shared + "/planted.xlsx", dir.File("private/new/t.xlsx"), Nobody());
    plant(shared + "/planted-existing.xlsx", dir.File("private/t.xlsx"), Nobody());
    plant(shared + "/mine.xlsx", dir.File("private/mine.xlsx"), geteuid());
    plant(dir.File("plain-link.xlsx"), dir.File("private/far/t.xlsx"), Nobody());  // not sticky
    const TCase cases[] = {
        {shared + "/planted.xlsx", "Refusing to follow the symbolic link \"" + shared + "/planted.xlsx\""},
        {shared + "/planted-existing.xlsx", "Refusing to follow the symbolic link \"" + shared + "/planted-existing.xlsx\""},
        {"plain-link.xlsx", "it is not created beyond a symbolic link of another user"},
        {shared + "/mine.xlsx", ""},
    };
    for (const auto& c : cases) {
        TRun r = Export(dir, c.target);
        if (c.says.empty()) {
            EXPECT_EQ(r.code, 0) << c.target << "\n" << r.out;
            continue;
        }
        EXPECT_NE(r.code, 0) << c.target << "\n" << r.out;
        EXPECT_NE(r.out.find(c.says), std::string::npos) << c.target << "\n" << r.out;
    }
    EXPECT_FALSE(std::filesystem::exists(dir.File("private/new")));
    EXPECT_FALSE(std::filesystem::exists(dir.File("private/far")));
    EXPECT_FALSE(std::filesystem::exists(dir.File("private/t.xlsx")));
    EXPECT_TRUE(FileExists(dir.File("private/mine.xlsx")));
    std::filesystem::remove_all(shared);
}
