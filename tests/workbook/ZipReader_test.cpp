/*
 * Tests the zip and XML readers against archives that a Python script writes into a fresh
 * temporary directory for each test. The fixture runs that script in SetUp and turns thrown
 * Exceptions into message strings through Error, so each failure case checks for a substring of
 * the message rather than an exception type. The zip tests read stored, deflated and empty entries
 * from a file and from memory, then open damaged and oversized archives under per-entry and
 * whole-package inflated size limits. The XML tests check that parsed trees keep namespaces,
 * relationship attributes and escaped text, and that deep nesting, doctypes and mismatched tags
 * are refused.
 */
#include <gtest/gtest.h>

#include "base/Exception.h"
#include "support/TestSupport.h"
#include "workbook/XmlReader.h"
#include "workbook/ZipReader.h"

using namespace testsupport;

namespace {

// Archives made by Python's zipfile: a good one, and damaged and hostile variants.
const char* kMakeZips = R"PY(
import sys, zipfile, struct
d = sys.argv[1]
with zipfile.ZipFile(d + '/good.zip', 'w') as z:
    z.writestr(zipfile.ZipInfo('Stored.txt'), b'plain bytes')
    z.writestr('dir/Deflated.xml', b'<a>' + b'x' * 200000 + b'</a>', compress_type=zipfile.ZIP_DEFLATED)
    z.writestr('empty', b'')
with zipfile.ZipFile(d + '/bomb.zip', 'w') as z:
    z.writestr('big.xml', b'\0' * (8 << 20), compress_type=zipfile.ZIP_DEFLATED)
good = open(d + '/good.zip', 'rb').read()
open(d + '/truncated.zip', 'wb').write(good[:len(good) // 2])
# CRC of the first entry spoiled in the central directory
cd = good.rfind(b'PK\x01\x02', 0, good.rfind(b'PK\x05\x06'))
first = good.find(b'PK\x01\x02')
b = bytearray(good); b[first + 16] ^= 0xFF
open(d + '/crc.zip', 'wb').write(bytes(b))
# A bomb that understates its size: the inflated data overruns the stated size
bomb = bytearray(open(d + '/bomb.zip', 'rb').read())
c = bomb.find(b'PK\x01\x02')
bomb[c + 24:c + 28] = struct.pack('<I', 1000)
open(d + '/liar.zip', 'wb').write(bytes(bomb))
open(d + '/text.zip', 'wb').write(b'this is not an archive at all, just text' * 3)
)PY";

class ZipReaderTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string out;
        // Every zip test depends on these generated files, so a non-zero exit from Python fails
        // the test here and shows the script's output.
        ASSERT_EQ(RunPython(kMakeZips, {Dir.Path()}, &out), 0) << out;
    }
    // Returns the message of an Exception thrown by f, or an empty string when f finishes
    // normally; exceptions of other types pass through uncaught.
    std::string Error(const std::function<void()>& f) {
        try {
            f();
        } catch (const Exception& e) {
            return e.Message();
        }
        return "";
    }
    TempDir Dir;
};

}  // namespace

TEST_F(ZipReaderTest, ReadsStoredAndDeflatedEntries) {
    EXPECT_TRUE(TZipReader::HasZipSignature(Dir.File("good.zip")));
    EXPECT_FALSE(TZipReader::HasZipSignature(Dir.File("text.zip")));
    auto zip = TZipReader::OpenFile(Dir.File("good.zip"));
    ASSERT_EQ(zip->Entries().size(), 3u);
    // The lookup succeeds although the stored name is "Stored.txt".
    const TZipEntry* e = zip->Find("stored.TXT");   // part names compare ignoring case
    ASSERT_TRUE(e);
    EXPECT_EQ(zip->ReadAll(*e), "plain bytes");
    std::string big = zip->ReadAll(*zip->Find("dir/Deflated.xml"));
    // 200000 x characters plus "<a>" and "</a>" give 3 + 200000 + 4 = 200007 bytes.
    EXPECT_EQ(big.size(), 200007u);
    EXPECT_EQ(big.substr(0, 4), "<a>x");
    EXPECT_EQ(zip->ReadAll(*zip->Find("empty")), "");
    EXPECT_EQ(zip->Find("missing"), nullptr);
    // The same from memory.
    auto mem = TZipReader::OpenMemory(ReadFile(Dir.File("good.zip")));
    EXPECT_EQ(mem->ReadAll(*mem->Find("Stored.txt")), "plain bytes");
}

TEST_F(ZipReaderTest, DamagedAndHostileArchives) {
    struct Case {
        const char* file;
        const char* expected;
        // Zero keeps the reader's default limits; a non-zero value replaces only the per-entry
        // limit.
        uint64_t maxEntry;
    };
    const Case cases[] = {
        {"text.zip", "is not a zip archive", 0},
        {"truncated.zip", "is damaged: the central directory is missing", 0},
        {"crc.zip", "is damaged: CRC error in entry \"Stored.txt\"", 0},
        {"bomb.zip", "Zip entry \"big.xml\" exceeds the inflated size limit of 1048576 bytes", 1 << 20},
        {"liar.zip", "is damaged: entry \"big.xml\" inflates beyond its stated size", 0},
    };
    for (const auto& c : cases) {
        std::string msg = Error([&] {
            auto zip = TZipReader::OpenFile(Dir.File(c.file));
            if (c.maxEntry) zip->SetLimits(c.maxEntry, TZipReader::DefaultMaxTotalSize);
            // The entries are read with a sink that discards the data, because inflation, CRC and
            // size errors appear only while reading, not while opening.
            for (const auto& e : zip->Entries()) zip->Read(e, [](const char*, size_t) {});
        });
        EXPECT_NE(msg.find(c.expected), std::string::npos) << c.file << ": " << msg;
    }
    // The bound over the whole package counts what was inflated before.
    auto zip = TZipReader::OpenFile(Dir.File("good.zip"));
    // The 1 MiB per-entry limit lets the 200007-byte deflated entry through. The total of 200010
    // then leaves 3 bytes, so the 11-byte "plain bytes" entry read next goes over it.
    zip->SetLimits(1 << 20, 200010);
    zip->ReadAll(*zip->Find("dir/Deflated.xml"));
    std::string msg = Error([&] { zip->ReadAll(*zip->Find("Stored.txt")); });
    EXPECT_NE(msg.find("exceeds the inflated size limit of 200010 bytes"), std::string::npos) << msg;
}

TEST(XmlReader, TreeKeepsNamespacesAndText) {
    const char* xml =
        "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
        "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">"
        "<drawing r:id=\"rId1\"/><x:ext xmlns:x=\"urn:x\" a=\"&amp;&quot;\">t&lt;1</x:ext></worksheet>";
    auto root = ParseXmlTree(xml, "sheet.xml");
    ASSERT_EQ(root->Children.size(), 2u);
    const TXmlNode& drawing = *root->Children[0];
    ASSERT_EQ(drawing.Attrs.size(), 1u);
    EXPECT_EQ(drawing.Attrs[0].Name, "r:id");
    // RelRef is set because the r prefix is bound to the relationships namespace on the root.
    EXPECT_TRUE(drawing.Attrs[0].RelRef);
    // Serialising a subtree keeps its own namespace declaration and re-escapes the attribute value
    // and the text.
    EXPECT_EQ(root->Children[1]->ToString(), "<x:ext xmlns:x=\"urn:x\" a=\"&amp;&quot;\">t&lt;1</x:ext>");
    // The root carries the declarations in scope so that it stands alone.
    EXPECT_EQ(root->ToString().rfind("<worksheet xmlns:r=", 0), 0u) << root->ToString();
}

TEST(XmlReader, RefusesDeepNestingDoctypesAndBrokenXml) {
    std::string deep;
    // 300 levels of nesting go past the 256-level bound expected below.
    for (int i = 0; i < 300; ++i) deep += "<a>";
    for (int i = 0; i < 300; ++i) deep += "</a>";
    const std::pair<std::string, std::string> cases[] = {
        {deep, "elements nested deeper than 256 levels"},
        {"<!DOCTYPE a [<!ENTITY x \"xx\">]><a>&x;</a>", "document type declarations are not allowed"},
        {"<a><b></a>", "XML error in \"p.xml\" at line 1: mismatched tag"},
    };
    for (const auto& c : cases) {
        std::string msg;
        try {
            ParseXmlTree(c.first, "p.xml");
        } catch (const Exception& e) {
            msg = e.Message();
        }
        EXPECT_NE(msg.find(c.second), std::string::npos) << msg;
    }
}
