// Relationships between the parts of a package.
#include <gtest/gtest.h>

#include "workbook/OpcRelationship.h"

namespace {

TEST(OpcRelationship, Targets) {
    // An empty source part stands for the package itself, whose relationships live at the root.
    EXPECT_EQ(OpcRelsPartName(""), "_rels/.rels");
    EXPECT_EQ(OpcRelsPartName("xl/workbook.xml"), "xl/_rels/workbook.xml.rels");
    // A relative target is resolved against the source part's folder, and ".." steps up one
    // folder. A leading slash starts from the package root, and percent escapes are decoded.
    EXPECT_EQ(OpcResolveTarget("xl/worksheets/sheet1.xml", "../drawings/drawing1.xml"), "xl/drawings/drawing1.xml");
    EXPECT_EQ(OpcResolveTarget("xl/workbook.xml", "/xl/styles.xml"), "xl/styles.xml");
    EXPECT_EQ(OpcResolveTarget("xl/workbook.xml", "media/a%20b.png"), "xl/media/a b.png");
    // Climbing above the root gives an empty string rather than a path.
    EXPECT_EQ(OpcResolveTarget("xl/workbook.xml", "../../x"), "");
    // OpcRelativeTarget is the inverse of OpcResolveTarget. It strips the shared folders and adds
    // ".." for each folder of the source that is left.
    EXPECT_EQ(OpcRelativeTarget("xl/worksheets/sheet1.xml", "xl/drawings/drawing1.xml"), "../drawings/drawing1.xml");
    EXPECT_EQ(OpcRelativeTarget("xl/workbook.xml", "xl/theme/theme1.xml"), "theme/theme1.xml");
    EXPECT_EQ(OpcRelativeTarget("", "docProps/custom.xml"), "docProps/custom.xml");
    // Parsing takes the .rels part name and the part it belongs to. Entities are decoded. External
    // targets stay as written, while internal ones are resolved against the source part.
    auto rels = OpcParseRelationships(
        "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
        "<Relationship Id=\"rId2\" Type=\"http://x/hyperlink\" Target=\"http://a.b/?q=1&amp;r\" TargetMode=\"External\"/>"
        "<Relationship Id=\"rId1\" Type=\"http://x/drawing\" Target=\"../drawings/drawing1.xml\"/></Relationships>",
        "xl/worksheets/_rels/sheet1.xml.rels", "xl/worksheets/sheet1.xml");
    // Relationships keep document order, not Id order: rId2 comes first.
    ASSERT_EQ(rels.size(), 2u);
    EXPECT_TRUE(rels[0].External);
    EXPECT_EQ(rels[0].Target, "http://a.b/?q=1&r");
    EXPECT_EQ(rels[1].Target, "xl/drawings/drawing1.xml");
    // The kind is the last path segment of the relationship Type.
    EXPECT_EQ(OpcRelKind(rels[1].Type), "drawing");
}

}  // namespace
