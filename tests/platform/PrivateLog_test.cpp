// A log is the user's alone: made 0600, an existing one of the user's own made 0600, one of
// another user that others may read refused.
#include <gtest/gtest.h>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/Folders.h"
#include "support/TestSupport.h"

using namespace testsupport;

TEST(PrivateLog, OwnLogsMadePrivateOthersReadableRefused) {
    TempDir dir;
    const struct {
        const char* name;
        int mode;       // -1: no file before
        bool nobodys;   // owned by nobody
        const char* refused;
    } cases[] = {
        {"new.log", -1, false, nullptr},
        {"shared.log", 0644, false, nullptr},
        {"open.log", 0666, false, nullptr},
        {"theirs.log", 0644, true, "belongs to another user and others may read it"},
        {"theirs-private.log", 0600, true, nullptr},
    };
    passwd* nobody = getpwnam("nobody");
    for (const auto& c : cases) {
        std::string path = dir.File(c.name);
        if (c.mode >= 0) {
            WriteFile(path, "old\n");
            chmod(path.c_str(), c.mode);
            if (c.nobodys) {
                if (geteuid() != 0 || !nobody) continue;  // only root can give a file away
                ASSERT_EQ(chown(path.c_str(), nobody->pw_uid, nobody->pw_gid), 0);
            }
        }
        std::string error = ErrorOf([&] {
            std::FILE* f = OpenPrivateLog(path);
            ASSERT_NE(f, nullptr);
            std::fputs("line\n", f);
            std::fclose(f);
        });
        struct stat st;
        ASSERT_EQ(stat(path.c_str(), &st), 0);
        if (c.refused) {
            EXPECT_NE(error.find(c.refused), std::string::npos) << c.name << ": " << error;
            EXPECT_EQ(ReadFile(path), "old\n") << c.name;
            EXPECT_EQ(st.st_mode & 0777, static_cast<unsigned>(c.mode)) << c.name;
            continue;
        }
        EXPECT_EQ(error, "") << c.name;
        EXPECT_EQ(ReadFile(path), c.mode >= 0 ? "old\nline\n" : "line\n") << c.name;
        EXPECT_EQ(st.st_mode & 0777, 0600u) << c.name;
    }
}
