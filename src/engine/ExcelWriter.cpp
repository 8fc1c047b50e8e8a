#include "engine/ExcelWriter.h"
#include "engine/IterativeConverter.h"
#include "base/StrUtil.h"


#include <charconv>
#include <cmath>
#include <cstdio>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>

#include "base/Exception.h"
#include "platform/AtomicFile.h"
#include "platform/FileLock.h"
#include "platform/Folders.h"
#include "session/TableStruct.h"
#include "workbook/XLSDocument.h"
#include "workbook/ZipReader.h"

namespace {
constexpr size_t kMaxSheetName = 31;
constexpr size_t kMaxBaseSheetName = 28;
constexpr size_t kMaxCellText = 32767;  // UTF-16 units, as spreadsheets count a text
constexpr int kXlsxRows = 1048576;
constexpr int kXlsRows = 65536;

// What the window's target page leaves to test a path (one empty line): no workbook yet,
// so the export writes a new one there.
bool IsPathTestFile(const std::string& path) {
    std::error_code ec;
    auto size = std::filesystem::file_size(path, ec);
    if (ec || size == 0 || size > 2) return false;  // an empty file is a damaged one
    std::string content;
    if (!ReadWholeFile(path, content)) return false;
    for (char c : content)
        if (c != '\r' && c != '\n') return false;
    return true;
}

std::string LowerExt(const std::string& path) {
    std::string ext = ExtractFileExt(path);
    for (auto& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return ext;
}

// Cuts a UTF-8 text to at most max characters without splitting a character.
std::string CutUtf8(std::string_view text, size_t maxChars) {
    size_t chars = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) {
            if (chars == maxChars) return std::string(text.substr(0, i));
            ++chars;
        }
    }
    return std::string(text);
}

}  // namespace

bool IsNumberCellType(TFieldType type) {
    switch (type) {
        case ftSmallint: case ftInteger: case ftWord: case ftFloat: case ftCurrency: case ftBCD:
        case ftAutoInc: case ftLargeint: case ftShortint:
            return true;
        default:
            return false;
    }
}

bool IsExactDecimalType(TFieldType type) { return type == ftBCD || type == ftFMTBcd || type == ftCurrency; }

bool ParseCellNumber(std::string_view text, double& value, bool /*exactDecimal: the same rule*/) {
    const char* p = text.data();
    const char* end = p + text.size();
    if (p == end) return false;
    // Validate the shape first: from_chars also accepts "inf", "nan" and hex forms.
    const char* q = p;
    if (*q == '-') ++q;
    int intDigits = 0, fracDigits = 0;
    int intSignificant = 0;        // integer digits after leading zeros
    int firstNonZero = -1, lastNonZero = -1, pos = 0;  // over all mantissa digits
    while (q < end && *q >= '0' && *q <= '9') {
        if (*q != '0') {
            if (firstNonZero < 0) firstNonZero = pos;
            lastNonZero = pos;
        }
        if (firstNonZero >= 0) ++intSignificant;
        ++intDigits;
        ++pos;
        ++q;
    }
    bool hasPoint = false, hasExp = false;
    if (q < end && *q == '.') {
        hasPoint = true;
        ++q;
        while (q < end && *q >= '0' && *q <= '9') {
            if (*q != '0') {
                if (firstNonZero < 0) firstNonZero = pos;
                lastNonZero = pos;
            }
            ++fracDigits;
            ++pos;
            ++q;
        }
    }
    if (intDigits + fracDigits == 0) return false;
    if (q < end && (*q == 'e' || *q == 'E')) {
        hasExp = true;
        ++q;
        if (q < end && (*q == '+' || *q == '-')) ++q;
        if (q == end || *q < '0' || *q > '9') return false;
        while (q < end && *q >= '0' && *q <= '9') ++q;
    }
    if (q != end) return false;
    // Integers of more than 15 significant digits (keys, card and account numbers) stay
    // text: a number cell would change their digits. A fraction is a quantity and becomes
    // the nearest double whatever its digit count (avg(x), 1.0/3); a decimal whose
    // fraction is all zeros is an integer.
    if (!hasExp && intSignificant > 15) {
        bool fraction = hasPoint && lastNonZero >= intDigits;
        if (!fraction) return false;
    }
    auto r = std::from_chars(p, end, value);
    if (r.ec != std::errc() || r.ptr != end) return false;
    return std::isfinite(value);
}

std::string CleanSheetName(const std::string& name) {
    std::string r;
    r.reserve(name.size());
    for (char c : name) {
        switch (c) {
            case '[': case ']': case ':': case '*': case '?': case '/': case '\\':
                r += '_';
                break;
            default:
                r += (static_cast<unsigned char>(c) < 0x20) ? ' ' : c;
        }
    }
    // A leading or trailing apostrophe is refused by spreadsheet programs.
    if (!r.empty() && r.front() == '\'') r.front() = '_';
    if (!r.empty() && r.back() == '\'') r.back() = '_';
    return r;
}

bool TExcelWriter::IsXlsxFileName(const std::string& path) {
    std::string ext = LowerExt(path);
    return ext == ".xlsx" || ext == ".xlsb" || ext == ".xlsm";
}

int TExcelWriter::FormatRowLimit() const { return IsXlsxFileName(FTargetPath) ? kXlsxRows : kXlsRows; }

std::string BaseSheetName(const std::string& name) { return CutUtf8(CleanSheetName(name), kMaxBaseSheetName); }

std::string UniqueSheetName(const std::string& name, const std::vector<std::string>& taken) {
    auto isTaken = [&](const std::string& candidate) {
        for (const auto& t : taken)
            if (SameText(t, candidate)) return true;
        return false;
    };
    std::string base = BaseSheetName(name);
    std::string result = base;
    for (int n = 2; isTaken(result); ++n) {
        std::string suffix = "_" + std::to_string(n);
        result = CutUtf8(base, kMaxBaseSheetName - suffix.size()) + suffix;
    }
    return result;
}

void TExcelWriter::SetSheetName(const std::string& name) {
    FBaseSheetName = BaseSheetName(name);
    FCurrentSheetName = FBaseSheetName;
    FSheetCounter = 1;
}

std::string TExcelWriter::FollowOnName(int counter) const {
    std::string suffix = "_" + std::to_string(counter);
    size_t room = kMaxSheetName - suffix.size();
    return CutUtf8(FBaseSheetName, room) + suffix;
}

std::string TExcelWriter::Description() { return "To File: " + FTargetPath; }

namespace {
// The targets this run holds, by the file they stand for.
struct TTargetHold {
    std::unique_ptr<TFileLock> Lock;
    bool BackupDone = false;  // the original was kept (or there was none) for this run
    std::string Target, Backup;  // a backup this run made where there was none, and of which file
};

// Byte for byte, in blocks; different sizes end it at once.
bool SameContent(const std::string& a, const std::string& b) {
    std::error_code ec1, ec2;
    if (std::filesystem::file_size(a, ec1) != std::filesystem::file_size(b, ec2) || ec1 || ec2) return false;
    std::ifstream fa(a, std::ios::binary), fb(b, std::ios::binary);
    std::vector<char> ba(1 << 16), bb(1 << 16);
    while (fa && fb) {
        fa.read(ba.data(), static_cast<std::streamsize>(ba.size()));
        fb.read(bb.data(), static_cast<std::streamsize>(bb.size()));
        if (fa.gcount() != fb.gcount() || !std::equal(ba.begin(), ba.begin() + fa.gcount(), bb.begin())) return false;
    }
    return fa.eof() && fb.eof();
}

std::map<std::string, TTargetHold>& RunTargets() {
    static std::map<std::string, TTargetHold> targets;
    return targets;
}

TTargetHold& HoldOf(const std::string& targetPath) { return RunTargets()[TAtomicFile::ResolveTarget(targetPath)]; }
}  // namespace

void TExcelWriter::EndRun() {
    // A new backup of a file the run left as it was (stopped or failed before writing) keeps
    // nothing; one that replaced an older backup stays, the older one is gone.
    for (auto& [file, hold] : RunTargets()) {
        if (hold.Backup.empty() || !SameContent(hold.Target, hold.Backup)) continue;
        std::error_code ec;
        std::filesystem::remove(hold.Backup, ec);
    }
    RunTargets().clear();
}

void TExcelWriter::HoldTarget() {
    std::string file = TAtomicFile::CheckTarget(FTargetPath);
    TTargetHold& hold = RunTargets()[file];
    if (hold.Lock) return;
    std::string folder = ExtractFilePath(file);
    if (!folder.empty()) ForceDirectories(folder);
    long holder = 0;
    hold.Lock = TFileLock::Acquire(file + ".lock", TFileLock::DefaultWait(), holder);
    if (!hold.Lock) {
        RunTargets().erase(file);
        throw Exception("\"" + FTargetPath + "\" is being written by another Sheetmere run (pid " +
                        std::to_string(holder) + ")");
    }
    TAtomicFile::RemoveStale(file);
    TAtomicFile::RemoveStale(file + ".bak");  // a copy cut short by a crash
}

void TExcelWriter::BackupExistingFile(bool replace) {
    HoldTarget();
    FStartNew = replace;
    TTargetHold& hold = HoldOf(FTargetPath);
    if (hold.BackupDone) return;  // one backup of the original per run, not one per item
    hold.BackupDone = true;
    if (!FileExists(FTargetPath)) return;
    std::string backup = FTargetPath + ".bak";
    // A damaged target is no backup and must not replace a good one (writing to it is
    // refused by BeforeWork).
    if (!TXLSDocument::IsWholeWorkbook(FTargetPath)) return;
    try {
        bool hadBackup = FileExists(backup);
        TAtomicFile::Copy(FTargetPath, backup);
        if (!hadBackup) {
            hold.Target = FTargetPath;
            hold.Backup = backup;
        }
    } catch (const EConvertStopped&) {
        hold.BackupDone = false;  // stopped while copying: no backup, nothing written
        throw;
    } catch (const std::exception& e) {
        hold.BackupDone = false;
        throw Exception("Cannot make the backup \"" + backup + "\" of \"" + FTargetPath +
                        "\", nothing was written: " + e.what());
    }
}

void TExcelWriter::BeforeWork() {
    std::string ext = LowerExt(FTargetPath);
    if (ext != ".xlsx" && ext != ".xlsm" && ext != ".xls")
        throw Exception("Cannot write " + WrittenFile() + ": the supported workbook extensions are .xlsx, .xlsm and .xls");
    TAtomicFile::CheckTarget(FTargetPath);  // a pipe, a read-only file, another user's link: before any work
    // An empty or damaged package would otherwise be taken for the older binary format.
    const bool pathTest = IsPathTestFile(FTargetPath);
    if (ext != ".xls" && FileExists(FTargetPath) && !pathTest && !TZipReader::HasZipSignature(FTargetPath))
        throw Exception(WrittenFile() + " is not a valid " + ext +
                        " file (it is empty or damaged); move it away or choose another file name");
    std::string folder = ExtractFilePath(FTargetPath);
    if (!folder.empty()) ForceDirectories(folder);
    FNeedNewSheet = true;
    if (LowerExt(FTargetPath) == ".xls" && FieldNames().size() > 255)
        throw Exception(
            "Field count is more then Xls file max column count 255, please try Xlsx (Excel 2007) format.");
    if (FRecordLimit <= 0) FRecordLimit = FormatRowLimit();
    // Never past the format's last row; a sheet holds at least one data row.
    if (FRecordLimit > FormatRowLimit()) FRecordLimit = FormatRowLimit();
    if (FRecordLimit < 2) FRecordLimit = 2;
    FHasFieldTypes = !FSourceFieldTypes.empty();
    PrepareCellKinds();
    if (FCurrentSheetName.empty()) SetSheetName("Sheet1");
    HoldTarget();
    HoldOf(FTargetPath).BackupDone = true;  // what this run writes is not the original
    FNewFile = FStartNew || pathTest || !FileExists(FTargetPath);
    FWrittenSheets.clear();
    std::string lock = FNewFile ? "" : FindOfficeLockFile(FTargetPath);
    // The other program keeps its own copy in memory; the file on disk is ours to write.
    if (!lock.empty())
        FWarnings.push_back("file " + WrittenFile() + " is open in another program (lock file " + ExtractFileName(lock) +
                            "); writing it anyway");
    try {
        OpenWorkbook();
    } catch (const EZipLimit& e) {
        // A package that would inflate beyond sense is refused like a damaged one, before anything is written.
        throw Exception(WrittenFile() + " is not a valid " + ext + " file (" + e.what() +
                        "); move it away or choose another file name");
    }
    if (FNewFile) {
        ClearSheets();
        AddSheet();
    } else if (SameText(FSaveType, "replace")) {
        DeleteSheetByName();
        AddSheet();
    } else {
        if (!HasSheet(FCurrentSheetName))
            throw Exception("Sheet \"" + FCurrentSheetName + "\" not found in file " + FTargetPath +
                            ", can not continue it.");
        ContinueSheet();
        // A full sheet continues on its follow-on sheets, as a longer run would have.
        while (FCurrentRow >= FRecordLimit) {
            ++FSheetCounter;
            FCurrentSheetName = FollowOnName(FSheetCounter);
            if (HasSheet(FCurrentSheetName))
                ContinueSheet();
            else
                AddSheet();
        }
    }
    FNeedNewSheet = false;
    SelectSheet();
    FWrittenSheets.push_back(FCurrentSheetName);
}

void TExcelWriter::InitBySourceTableStruct(TTableStruct* sourceStruct) {
    TFileWriter::InitBySourceTableStruct(sourceStruct);
    if (sourceStruct) FSourceScales = sourceStruct->FieldScales;
    FHasFieldTypes = !FSourceFieldTypes.empty();
    PrepareCellKinds();
}

void TExcelWriter::StartNextSheet() {
    ++FSheetCounter;
    FCurrentSheetName = FollowOnName(FSheetCounter);
    DeleteSheetByName();
    AddSheet();
    SelectSheet();
    FNeedNewSheet = false;
    FWrittenSheets.push_back(FCurrentSheetName);
}

std::string TExcelWriter::WrittenFile() {
    if (FTargetPath.empty()) return "";
    std::error_code ec;
    auto absolute = std::filesystem::absolute(FTargetPath, ec);
    return ec ? FTargetPath : absolute.lexically_normal().string();
}

std::vector<std::string> TExcelWriter::TakeWarnings() {
    std::vector<std::string> taken;
    taken.swap(FWarnings);
    return taken;
}

std::string FindOfficeLockFile(const std::string& path) {
    std::string folder = ExtractFilePath(path);
    std::string name = ExtractFileName(path);
    for (const std::string& candidate : {folder + ".~lock." + name + "#", folder + "~$" + name})
        if (FileExists(candidate)) return candidate;
    // Excel shortens long names: "~$" takes the place of the first two characters.
    if (name.size() > 2 && FileExists(folder + "~$" + name.substr(2))) return folder + "~$" + name.substr(2);
    return "";
}

void TExcelWriter::SetValue(int column, const std::string& text) {
    if (FNeedNewSheet) StartNextSheet();
    WriteCell(column, text);
}

void TExcelWriter::SetNative(int column, const TNativeValue& value) {
    if (FNeedNewSheet) [[unlikely]] StartNextSheet();
    WriteNativeCell(column, value);
}

// Not inlined: a call guessed to land here would otherwise carry this text path into
// SetNative, which every value of an export passes.
[[gnu::noinline]] void TExcelWriter::WriteNativeCell(int column, const TNativeValue& value) {
    WriteCell(column, NativeValueText(value));
}

void TExcelWriter::Write() {
    EndRow();
    ++FCurrentRow;
    if (FCurrentRow >= FRecordLimit) FNeedNewSheet = true;
}

void TExcelWriter::AfterWork() { SaveWorkbook(); }

void TExcelWriter::PrepareCellKinds() {
    FCellKinds.clear();
    if (!FHasFieldTypes) return;
    FCellKinds.reserve(FSourceColumnNames.size());
    for (const auto& name : FSourceColumnNames) {
        auto it = FSourceFieldTypes.find(name);
        if (it == FSourceFieldTypes.end())
            FCellKinds.push_back(ckUnknownType);
        else
            FCellKinds.push_back(!IsNumberCellType(it->second) ? ckText
                                 : IsExactDecimalType(it->second) ? ckExactNumber
                                                                  : ckNumber);
    }
}

std::string CutCellText(std::string_view text) {
    // UTF-16 units are never more than UTF-8 bytes.
    if (text.size() <= kMaxCellText) return std::string(text);
    size_t units = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        if ((c & 0xC0) == 0x80) continue;
        size_t need = c >= 0xF0 ? 2 : 1;  // a four-byte character is a surrogate pair
        if (units + need > kMaxCellText) return std::string(text.substr(0, i));
        units += need;
    }
    return std::string(text);
}
