/*
 * Implements how a session steps through its items. An N-to-1 map configures the source item and
 * marks the single file destination as first or last. An N-to-N map keeps one item list, shared by
 * its source and destination column options. For each included item it selects the source by name,
 * resolves the destination name and sets up the destination. The item indexes passed to SelectItem
 * count included items only.
 */
#include "session/ItemMapOptions.h"

#include "app/Logger.h"
#include "session/ConvertSessionObjectFactory.h"
#include "session/ConvertTypeOptions.h"
#include "session/DestSetOptions.h"
#include "session/MyIniFile.h"
#include "session/SourceSetChoiceOptions.h"
#include "session/SourceSetOptions.h"

REGISTER_CLASS(TTableItemMapSourceColumnOptions);
REGISTER_CLASS(TFileItemMapDestColumnOptions);

// Without a source set there are no items.
int TItemMapOptions::ItemCount() { return FSourceSet ? FSourceSet->ItemCount() : 0; }

void TNTo1ItemMapOptions::SelectItem(int index) {
    FSourceSet->ConfigItem(index);
    TFileDestOptions* dest = FDestSet->DestOptions();
    dest->IsNTo1Target = true;
    // With 3 items, index 0 marks the first and index 2 the last; a single item is both.
    dest->IsFirstItem = index == 0;
    dest->IsLastItem = index + 1 == ItemCount();
}

void TItemMapSourceColumnOptions::SaveToFile(const std::string& fileName, const std::string& section) {
    SessionWriteBool(fileName, section, "IncludeAllSourceItems", IncludeAllSourceItems);
}

void TItemMapSourceColumnOptions::LoadFromFile(const std::string& fileName, const std::string& section) {
    TMyIniFile ini(fileName);
    // The table variant leaves IncludeAllSourceItems as it is.
    if (ReadsIncludeAll()) IncludeAllSourceItems = ini.ReadBool(section, "IncludeAllSourceItems", false);
    if (!FItems) return;
    FItems->clear();
    // Each loaded name is included, with an empty destination name.
    for (const auto& n : ReadSessionItemNames(fileName, section)) FItems->push_back(TItemMapItem{true, n, ""});
}

bool TItemMapSourceColumnOptions::Equals(TDataConvertModel* other) {
    return IncludeAllSourceItems == static_cast<TItemMapSourceColumnOptions*>(other)->IncludeAllSourceItems;
}

std::string TFileItemMapDestColumnOptions::DestName(int index) {
    const TItemMapItem& item = FItems->at(static_cast<size_t>(index));
    return item.DestName.empty() ? item.SourceName : item.DestName;
}

TNToNItemMapOptions::TNToNItemMapOptions(TConvertTypeOptions* convertType, TConvertSessionObjectFactory* factory)
    : FSourceColumns(factory->NewItemMapSourceColumnOptions(convertType->SourceType)),
      FDestColumns(factory->NewItemMapDestColumnOptions(convertType->DestType)) {
    // Both column options keep the address of FItems, so they see every change made through
    // Items().
    FSourceColumns->SetItems(&FItems);
    FDestColumns->SetItems(&FItems);
}

TNToNItemMapOptions::~TNToNItemMapOptions() = default;

void TNToNItemMapOptions::SaveToFile(const std::string& fileName, const std::string& section) {
    FSourceColumns->SaveToFile(fileName, section);
    FDestColumns->SaveToFile(fileName, section);
}

void TNToNItemMapOptions::LoadFromFile(const std::string& fileName, const std::string& section) {
    FSourceColumns->LoadFromFile(fileName, section);
    FDestColumns->LoadFromFile(fileName, section);
}

bool TNToNItemMapOptions::Equals(TDataConvertModel* other) {
    auto* o = static_cast<TNToNItemMapOptions*>(other);
    return FItems == o->FItems && FDestColumns->Equals(o->FDestColumns.get());
}

int TNToNItemMapOptions::ItemCount() {
    int n = 0;
    for (const auto& item : FItems) n += item.Include ? 1 : 0;
    return n;
}

int TNToNItemMapOptions::GetOriginIndex(int index) const {
    int seen = 0;
    // With Include flags true, false, true, index 1 gives 2 and index 2 raises.
    for (size_t i = 0; i < FItems.size(); ++i) {
        if (!FItems[i].Include) continue;
        if (seen == index) return static_cast<int>(i);
        ++seen;
    }
    throw Exception("TNToNItemMapOptions.GetOriginIndex(" + std::to_string(index) + ")");
}

void TNToNItemMapOptions::SelectItem(int index) {
    int o = GetOriginIndex(index);
    // BeginItems runs once, when the first included item is selected.
    if (index == 0) FDestSet->BeginItems();
    std::string sourceName = FItems[static_cast<size_t>(o)].SourceName;
    std::string destName = FDestColumns->DestName(o);
    FSourceSet->SelectItemByName(sourceName);
    // The placeholder matches in any case and is replaced by the source set's default name.
    if (sm::SameText(destName, "To Be Created")) destName = FSourceSet->DefaultDestName(sourceName);
    std::string info;
    try {
        info = FDestColumns->ItemInfoFor(destName);
    } catch (const std::exception& e) {
        // A failed lookup is logged, and the item is still set up with empty info.
        GlobalLog().Error(e.what());
    }
    FDestSet->SetupItem(sourceName, destName, info);
    FDestColumns->SetCurrentSourceName(sourceName);
}
