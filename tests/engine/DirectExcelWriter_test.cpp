#include <gtest/gtest.h>

#include "engine/DirectExcelWriter.h"
#include "platform/Folders.h"
#include "support/TestSupport.h"

using namespace testsupport;

TEST(DirectExcelWriter, XlsTargetFailsClearlyAndTooManyColumns) {
    TempDir dir;
    TDirectExcelWriter w;
    w.SetPath(dir.File("old.xls"));
    w.SetSheetName("T");
    std::vector<std::string> names;
    for (int i = 0; i < 256; ++i) names.push_back("c" + std::to_string(i));
    w.SetFieldNames(names);
    try {
        w.BeforeWork();
        FAIL();
    } catch (const Exception& e) {
        EXPECT_STREQ(e.what(),
                     "Field count is more then Xls file max column count 255, please try Xlsx (Excel 2007) format.");
    }
    names.pop_back();
    w.SetFieldNames(names);
    try {
        w.BeforeWork();
        FAIL();
    } catch (const Exception& e) {
        EXPECT_NE(std::string(e.what()).find(".xls"), std::string::npos) << e.what();
    }
    EXPECT_FALSE(FileExists(dir.File("old.xls")));
}
