/*
 * Builds a session's six option models from its convert type through the factory. FModels owns the
 * models, and FModelRefs holds their raw pointers in the same model order. Every save, load,
 * compare and describe runs over that list in that order. The item map is given the source and
 * destination sets before anything is loaded. For each item, ConfigOne selects it in the item map
 * and then hands the convert item borrowed pointers to the current source, destination, row and
 * misc options. AfterConvertOne tells the item map that the item is done.
 */
#include "session/ConvertSession.h"

#include "app/Logger.h"
#include "platform/Folders.h"
#include "platform/IniFile.h"
#include "session/ConvertSessionObjectFactory.h"
#include "session/MyIniFile.h"

TConvertSession::TConvertSession(std::unique_ptr<TConvertTypeOptions> convertType,
                                 TConvertSessionObjectFactory* factory)
    : FFactory(factory) {
    // Each raw pointer is taken before its unique_ptr is moved into FModels, which owns the object
    // for the session's lifetime.
    FConvertType = convertType.get();
    std::unique_ptr<TSourceSetOptions> source = factory->NewSourceSetOptions(*FConvertType);
    std::unique_ptr<TDestSetOptions> dest = factory->NewDestSetOptions(*FConvertType);
    std::unique_ptr<TItemMapOptions> map = factory->NewItemMapOptions(*FConvertType);
    auto rows = std::make_unique<TConvertRowsSelectOptions>();
    auto misc = std::make_unique<TConvertMiscOptions>();
    map->SetSourceSet(source.get());
    map->SetDestSet(dest.get());
    FSourceSet = source.get();
    FDestSet = dest.get();
    FItemMap = map.get();
    FRowsSelect = rows.get();
    FMisc = misc.get();
    // The push order fixes the model order that saving, loading, Equals and the destructor all
    // follow: convert type, source, destination, item map, rows, misc.
    FModels.push_back(std::move(convertType));
    FModels.push_back(std::move(source));
    FModels.push_back(std::move(dest));
    FModels.push_back(std::move(map));
    FModels.push_back(std::move(rows));
    FModels.push_back(std::move(misc));
    // FModelRefs mirrors FModels index for index; Models() and every loop below read it instead of
    // the owning vector.
    for (auto& m : FModels) FModelRefs.push_back(m.get());
    FConvertItem = std::make_unique<TConvertItem>();
}

TConvertSession::~TConvertSession() {
    // The convert item borrows from the models.
    FConvertItem.reset();
    // The item map refers to the sets: free in reverse model order.
    while (!FModels.empty()) FModels.pop_back();
}

std::string TConvertSession::ModelSection() const { return FSectionName.empty() ? "Convert" : FSectionName; }

void TConvertSession::SaveToFile(const std::string& fileName) {
    TTaskSession::SaveToFile(fileName);
    WriteModels(fileName);
    DropUnchangedBackup(fileName);
}

void TConvertSession::WriteModels(const std::string& fileName) {
    std::string section = ModelSection();
    // All six models write into the same section between the batch's creation and Commit.
    TSessionFileWriteBatch batch(fileName);
    for (auto* m : FModelRefs) m->SaveToFile(fileName, section);
    batch.Commit();
}

void TConvertSession::LoadFromFile(const std::string& fileName) {
    TTaskSession::LoadFromFile(fileName);
    LoadModels(fileName);
}

void TConvertSession::LoadModels(const std::string& fileName) {
    std::string section = ModelSection();
    // Older files keep the job under another name ("Load", "Import", "Export", "Convert").
    if (!TIniFile(fileName).SectionExists(section)) {
        // Detection only runs when the expected section is missing; an empty result keeps the
        // expected name, so the models then read from a section the file lacks.
        std::string found = DetectSessionSection(fileName);
        if (!found.empty()) section = found;
    }
    for (auto* m : FModelRefs) {
        m->LoadFromFile(fileName, section);
        // Each model's AfterLoad runs right after its own load, before the next model in order is
        // read.
        m->AfterLoad();
    }
    // A file that names no convert type takes the one mapped to its extension, e.g. ".ulq" gives
    // "QueryToExcel". An unknown extension leaves it empty.
    if (FConvertType->ConvertType.empty())
        FConvertType->ConvertType = FFactory->GetConvertTypeOfExt(ExtractFileExt(fileName));
}

bool TConvertSession::Equals(TTaskSession* other) {
    auto* o = dynamic_cast<TConvertSession*>(other);
    // Class names are compared before Equals because each model's Equals static_casts the other
    // object to its own class.
    if (!o || o->FModelRefs.size() != FModelRefs.size()) return false;
    for (size_t i = 0; i < FModelRefs.size(); ++i) {
        if (TRttiUtil::GetClassName(FModelRefs[i]) != TRttiUtil::GetClassName(o->FModelRefs[i])) return false;
        if (!FModelRefs[i]->Equals(o->FModelRefs[i])) return false;
    }
    return true;
}

bool TConvertSession::IsBlank() {
    // A session with a file name is never blank. Without one, it is blank when the destination has
    // no description or the item map has no items.
    if (!FFileName.empty()) return false;
    if (FDestSet->Description().empty()) return true;
    return ItemCount() == 0;
}

// The convert type is cloned because the session takes ownership of the one it is given.
std::unique_ptr<TTaskSession> TConvertSession::NewSameType() { return FFactory->NewSession(FConvertType->Clone()); }

void TConvertSession::Describe(std::string& text) { text = Describe(); }

std::string TConvertSession::Describe() {
    return "From : " + FSourceSet->GetSourceText() + "\r\n" + "To : " + FDestSet->Description();
}

int TConvertSession::ItemCount() { return FItemMap->ItemCount(); }

void TConvertSession::ConfigOne(int index) {
    FItemMap->SelectItem(index);
    for (auto* m : FModelRefs) {
        std::string text;
        m->Describe(text);
        GlobalLog().Debug(text);
    }
    // True from two items upward; a single-item session is not multi-item.
    FConvertItem->IsMultiItem = ItemCount() > 1;
    FConvertItem->ConvertTypeOptions = FConvertType;
    // Source and destination options are read from the sets after SelectItem has run for this
    // index.
    FConvertItem->SourceOptions = FSourceSet->Source();
    FConvertItem->DestOptions = FDestSet->DestOptions();
    FConvertItem->RowsSelectOptions = FRowsSelect;
    FConvertItem->MiscOptions = FMisc;
}

void TConvertSession::AfterConvertOne(int index) { FItemMap->AfterItem(index); }

bool TConvertSession::ItemAccepted() { return FDestSet->DestOptions()->ItemAccepted(); }

// The source name is trimmed of surrounding blanks; the destination name is the destination file's
// name without its folder.
std::string TConvertSession::CurrentSourceName() { return sm::Trim(FSourceSet->Source()->GetItemName()); }

std::string TConvertSession::CurrentDestName() { return ExtractFileName(FDestSet->DestOptions()->DestFile()); }
