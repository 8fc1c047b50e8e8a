/*
 * Implements the schema-and-tables choice of a set source: a schema model and a list of item
 * names, saved, loaded and compared together under one section. Item names are read by
 * ReadSessionItemNames, which tries the newer keys first and falls back to the included entries of
 * TableMaps. ConfigItem points the one shared TSourceOptions at the item of a given index. It
 * resets the column choice where each item must be read whole, then reads the item's structure for
 * viewing.
 */
#include "session/SourceSetChoiceOptions.h"

#include "base/Exception.h"
#include "db/DBObjectFactory.h"
#include "db/UniConnection.h"
#include "session/MyIniFile.h"

using namespace sm;

REGISTER_CLASS(TSchemaChoiceOptions);

void TSourceItemsOptions::SaveToFile(const std::string& fileName, const std::string& section) {
    SessionWriteString(fileName, section, "SelectedItems", GetDelimitedText(SelectedItems));
}

std::vector<std::string> ReadSessionItemNames(const std::string& fileName, const std::string& section) {
    TMyIniFile ini(fileName);
    // The first key that yields names wins, so a file with both SelectedItems and Tables uses
    // SelectedItems alone.
    for (const char* key : {"SelectedItems", "SelectedTables", "Tables", "Collections"}) {
        std::vector<std::string> names = ini.ReadDelimitedList(section, key);
        if (!names.empty()) return names;
    }
    std::vector<std::string> names;
    for (const auto& entry : SplitBar(ini.ReadString(section, "TableMaps", ""))) {
        // Entries without '#' are skipped. For example, with flags StrToBool reads as true and
        // false, "True#Orders|False#Log" gives {"Orders"}. The name after '#' is not trimmed.
        auto hash = entry.find('#');
        if (hash == std::string::npos) continue;
        bool include = false;
        try {
            include = StrToBool(Trim(entry.substr(0, hash)));
        } catch (const Exception&) {
        }
        if (include) names.push_back(entry.substr(hash + 1));
    }
    return names;
}

void TSourceItemsOptions::LoadFromFile(const std::string& fileName, const std::string& section) {
    SelectedItems = ReadSessionItemNames(fileName, section);
}

bool TSourceItemsOptions::Equals(TDataConvertModel* other) {
    return SelectedItems == static_cast<TSourceItemsOptions*>(other)->SelectedItems;
}

TSchemaChoiceOptions::TSchemaChoiceOptions()
    : FSchemaOptions(std::make_unique<TSourceSchemaOptions>()), FItemsOptions(std::make_unique<TSourceItemsOptions>()) {}

TSchemaChoiceOptions::~TSchemaChoiceOptions() = default;

void TSchemaChoiceOptions::SaveToFile(const std::string& fileName, const std::string& section) {
    FSchemaOptions->SaveToFile(fileName, section);
    FItemsOptions->SaveToFile(fileName, section);
}

void TSchemaChoiceOptions::LoadFromFile(const std::string& fileName, const std::string& section) {
    FSchemaOptions->LoadFromFile(fileName, section);
    FItemsOptions->LoadFromFile(fileName, section);
}

bool TSchemaChoiceOptions::Equals(TDataConvertModel* other) {
    auto* o = static_cast<TSchemaChoiceOptions*>(other);
    return FSchemaOptions->Equals(o->FSchemaOptions.get()) && FItemsOptions->Equals(o->FItemsOptions.get());
}

std::string TSchemaChoiceOptions::GetFirstItem() {
    // An empty string when nothing is selected; TNItemSourceSetOptions takes that as nothing to
    // read.
    return FItemsOptions->SelectedItems.empty() ? std::string() : FItemsOptions->SelectedItems.front();
}

int TSchemaChoiceOptions::ItemCount() { return static_cast<int>(FItemsOptions->SelectedItems.size()); }

void TSchemaChoiceOptions::ConfigItem(TSourceOptions* source, int index) {
    // Any index throws when no item is selected.
    if (index < 0 || index >= ItemCount())
        throw Exception("TSchemaChoiceOptions.ConfigItem(" + std::to_string(index) + ")");
    // Only table sources take the schema; other kinds keep theirs.
    if (auto* table = dynamic_cast<TTableSourceOptions*>(source)) table->SetSchema(FSchemaOptions->SourceSchema);
    // Tables into one sheet: every column of the previous table, in its order, means
    // every column of this one too. Narrowing a wider table to the first one's column
    // positions would drop its extra columns unnoticed; read whole, the column check
    // refuses it instead.
    bool allOfPrevious = source->SetType == "SetTypeNTo1" && !source->MapColumns && !source->FieldNames.empty() &&
                         source->Columns.size() == source->FieldNames.size();
    // allOfPrevious holds only for positions exactly "0","1",... in order: {"0","1","2"} over 3
    // fields qualifies, {"0","2","1"} does not. It is worked out before SetItemName, while
    // FieldNames still describe the previous item.
    for (size_t i = 0; allOfPrevious && i < source->Columns.size(); ++i)
        allOfPrevious = source->Columns[i] == std::to_string(i);
    source->SetItemName(FItemsOptions->SelectedItems[static_cast<size_t>(index)]);
    // With the choice cleared, PrepareConvert selects every column of the new item.
    if ((source->SetType == "SetTypeNToN" && !source->MapColumns) || allOfPrevious) {
        source->Columns.clear();
        source->SelectedColumnNames.clear();
    }
    // Errors are only logged, so one unreadable item does not stop the others from being
    // configured.
    source->ReadStructureForView();
}

int TSchemaChoiceOptions::IndexOfItem(const std::string& name) {
    const auto& items = FItemsOptions->SelectedItems;
    // An exact match is tried before a case-insensitive one: "orders" against {"Orders","orders"}
    // gives index 1.
    for (size_t i = 0; i < items.size(); ++i)
        if (items[i] == name) return static_cast<int>(i);
    for (size_t i = 0; i < items.size(); ++i)
        if (SameText(items[i], name)) return static_cast<int>(i);
    return -1;
}

std::vector<std::string> TSchemaChoiceOptions::GetItems() { return FItemsOptions->SelectedItems; }

std::string TSchemaChoiceOptions::GetSchemaText() {
    if (!FSchemaOptions->SourceSchema.empty()) return FSchemaOptions->SourceSchema;
    // Falls back to the connection's database name; empty without a connection.
    if (SourceConnection()) return SourceConnection()->Database;
    return "";
}
