/*
 * Saves, loads and compares a file destination and turns it into a configured row writer.
 * TDestFileOptions keeps the path and encoding. TFileDestOptions joins them with the export
 * options that the factory makes for the destination type, and with the destination columns, which
 * go to the "Fields" key as "|"-separated entries of "#"-separated parts. PrepareDataWriter copies
 * path, encoding and column settings into the export options, builds a writer, lets the export
 * options borrow it and hands ownership to the destination. RefreshAfterNTo1First later sets new
 * column names on that same writer.
 */
#include "session/FileDestOptions.h"

#include "base/Exception.h"
#include "engine/DataWriter.h"
#include "engine/DateFormatParser.h"
#include "platform/Folders.h"
#include "session/ConvertSessionObjectFactory.h"
#include "session/MyIniFile.h"

REGISTER_CLASS(TDestFileOptions);

void TDestFileOptions::SaveToFile(const std::string& fileName, const std::string& section) {
    SessionWriteString(fileName, section, "DestFile", DestFile);
    SessionWriteString(fileName, section, "Encoding", Encoding);
}

void TDestFileOptions::LoadFromFile(const std::string& fileName, const std::string& section) {
    TMyIniFile ini(fileName);
    DestFile = ini.ReadString(section, "DestFile", "");
    // An absent "DestFile" and an empty one both fall back to "DataFile".
    if (DestFile.empty()) DestFile = ini.ReadString(section, "DataFile", "");
    // A "UseUnicode" of "1" gives "Unicode" and "0" gives "ANSI"; text that is neither True/False
    // nor an integer makes StrToBool raise.
    Encoding = ini.ReadString(section, "Encoding", "");
    // Older files only say whether the text is Unicode.
    if (Encoding.empty() && ini.ValueExists(section, "UseUnicode"))
        Encoding = StrToBool(ini.ReadString(section, "UseUnicode", "0")) ? "Unicode" : "ANSI";
}

bool TDestFileOptions::Equals(TDataConvertModel* other) {
    // The caller must pass an object of the same class; the cast is not checked.
    auto* o = static_cast<TDestFileOptions*>(other);
    return DestFile == o->DestFile && Encoding == o->Encoding;
}

TFileDestOptions::TFileDestOptions(const std::string& destType, TConvertSessionObjectFactory* factory)
    : FDestType(destType) {
    FExportOptions = factory->NewFileExportOptions(destType);
    // The matcher keeps the address of the export options' table struct; FExportOptions is
    // declared before it, so it outlives the matcher.
    FDateFormatMatcher = std::make_unique<TFileDateFormatMatcher>(&FExportOptions->TableStruct());
    DoCreate();
}

TFileDestOptions::~TFileDestOptions() {
    // The export options only borrow the writer.
    if (FExportOptions) FExportOptions->SetDataWriter(nullptr);
}

namespace {
// "|" separates the entries of "Fields" and "#" the parts of one: inside a name or text
// they are stored as "{<bar>}" and "{<hash>}", in the manner of "{<br>}".
std::string EncodeFieldPart(const std::string& text) {
    // The encoded forms hold neither "|" nor "#", so splitting stays unambiguous: "a#b" is stored
    // as "a{<hash>}b".
    return sm::StringReplaceAll(sm::StringReplaceAll(text, "|", "{<bar>}"), "#", "{<hash>}");
}

std::string DecodeFieldPart(const std::string& text) {
    return sm::StringReplaceAll(sm::StringReplaceAll(text, "{<bar>}", "|"), "{<hash>}", "#");
}
}  // namespace

void TFileDestOptions::SaveToFile(const std::string& fileName, const std::string& section) {
    FFileOptions.SaveToFile(fileName, section);
    FExportOptions->SaveToFile(fileName, section);
    std::vector<std::string> entries;
    for (const auto& name : DestColumnNames) {
        auto df = DateFormats.find(name);
        auto ni = NullIfs.find(name);
        // Each entry is name, an empty part, date format and NullIf; a column with no date format
        // and a NullIf of "0" gives "Price###0".
        entries.push_back(EncodeFieldPart(name) + "#" + "" + "#" +
                          EncodeFieldPart(df == DateFormats.end() ? "" : df->second) + "#" +
                          EncodeFieldPart(ni == NullIfs.end() ? "" : ni->second));
    }
    SessionWriteString(fileName, section, "Fields", JoinBar(entries));
}

void TFileDestOptions::LoadFromFile(const std::string& fileName, const std::string& section) {
    FFileOptions.LoadFromFile(fileName, section);
    FExportOptions->LoadFromFile(fileName, section);
    ClearDestColumns();
    TMyIniFile ini(fileName);
    for (const auto& entry : SplitBar(ini.ReadString(section, "Fields", ""))) {
        std::vector<std::string> parts;
        size_t b = 0;
        while (true) {
            // Splits at every "#" and keeps empty parts: "Price##yyyy-mm-dd#N#A" gives five parts.
            size_t e = entry.find('#', b);
            parts.push_back(entry.substr(b, e == std::string::npos ? std::string::npos : e - b));
            if (e == std::string::npos) break;
            b = e + 1;
        }
        // The second part is never read; an entry with fewer than four parts, such as "Price#",
        // raises.
        if (parts.size() < 4) throw Exception("TFileDestOptions.LoadFromFile, Parse Fields Error.");
        // Older files hold a NullIf text's "#" as it is.
        std::string nullIf = parts[3];
        // Extra parts are rejoined into the NullIf, so the five parts above give "N#A".
        for (size_t i = 4; i < parts.size(); ++i) nullIf += "#" + parts[i];
        AddDestColumn(DecodeFieldPart(parts[0]), DecodeFieldPart(parts[2]), DecodeFieldPart(nullIf), false);
    }
}

bool TFileDestOptions::Equals(TDataConvertModel* other) {
    auto* o = static_cast<TFileDestOptions*>(other);
    // The class names are compared first, so FExportOptions->Equals only ever sees an object of
    // its own class.
    return TDestOptions::Equals(other) && FFileOptions.Equals(&o->FFileOptions) &&
           TRttiUtil::GetClassName(FExportOptions.get()) == TRttiUtil::GetClassName(o->FExportOptions.get()) &&
           FExportOptions->Equals(o->FExportOptions.get());
}

void TFileDestOptions::PrepareDataWriter() {
    FExportOptions->TargetPath = DestFile();
    FExportOptions->Encoding = Encoding();
    // The new writer takes the target path and the encoding from the export options.
    std::unique_ptr<TDataWriter> writer = FExportOptions->NewDataWriter();
    // The borrowed pointer is cleared before FreeDataWriter, so the export options never point at
    // the writer given up there.
    FExportOptions->SetDataWriter(nullptr);
    FreeDataWriter();
    // writer.get() is taken before the move below; moving the unique_ptr keeps the same object, so
    // this pointer stays valid.
    FExportOptions->SetDataWriter(writer.get());
    FExportOptions->TargetPath = DestFile();
    TTableStruct& ts = FExportOptions->TableStruct();
    // These copies of columns, date formats, numeric columns and NullIfs are what ConfigDataWriter
    // applies to the new writer.
    ts.FieldNames = DestColumnNames;
    ts.DateFormats = DateFormats;
    ts.NumericColumns = NumericColumns;
    ts.NullIfs = NullIfs;
    FExportOptions->ConfigDataWriter();
    SetDataWriter(std::move(writer));
}

bool TFileDestOptions::NeedRefreshAfterNTo1First() { return FExportOptions->NeedRefreshAfterNTo1First(); }

void TFileDestOptions::RefreshAfterNTo1First(const std::vector<std::string>& columnNames) {
    // Only the column names are replaced; the writer already built is reconfigured, not rebuilt.
    DestColumnNames = columnNames;
    FExportOptions->TableStruct().FieldNames = columnNames;
    FExportOptions->ConfigDataWriter();
}

std::string TFileDestOptions::Description() {
    // For a sheet target this reads, for example, "File: out.xlsx Sheet: Data".
    return "File: " + FExportOptions->TargetPath + " " + FExportOptions->Description();
}

std::string TFileDestOptions::TargetName() { return ExtractFileName(DestFile()); }
