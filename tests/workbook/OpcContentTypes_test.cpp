// The content types a package states for its parts.
#include <gtest/gtest.h>

#include "workbook/OpcContentTypes.h"

namespace {

// Lookup takes part names without the leading slash and matches overrides after percent-decoding
// and ignoring case, so "/xl/My%20Book.xml" answers "xl/my book.xml". Without an override, the
// extension picks a Default, also ignoring case. An unknown extension gives "". So does a name
// whose only dot is in a folder.
TEST(OpcContentTypes, OverridesBeforeDefaults) {
    TOpcContentTypes types;
    types.Parse(
        "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
        "<Default Extension=\"XML\" ContentType=\"application/xml\"/>"
        "<Override PartName=\"/xl/My%20Book.xml\" ContentType=\"book\"/></Types>");
    EXPECT_EQ(types.Lookup("xl/my book.xml"), "book");
    EXPECT_EQ(types.Lookup("xl/styles.xml"), "application/xml");
    EXPECT_EQ(types.Lookup("xl/media/image1.png"), "");
    EXPECT_EQ(types.Lookup("xl.d/noext"), "");
}

}  // namespace
