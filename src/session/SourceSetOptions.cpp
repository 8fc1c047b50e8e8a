/*
 * Implements the source side of a session, either as one source or as a set of items of one kind
 * read through one shared source object. The base constructor asks the session factory for the
 * source options of the item type. The set variant also asks for the matching choice model and
 * stamps its set type onto the source. Loading a set restores the choice, and the column settings
 * when they apply, then points the source at the first chosen item and reads its structure.
 * ConfigItem and SelectItemByName move the source to other items later.
 */
#include "session/SourceSetOptions.h"

#include "base/Exception.h"
#include "platform/Folders.h"
#include "session/ConvertSessionObjectFactory.h"
#include "session/ConvertTypeOptions.h"

TSourceSetOptions::TSourceSetOptions(const std::string& sourceType, const std::string& itemType,
                                     TConvertSessionObjectFactory* factory)
    : FSourceType(sourceType), FSource(factory->NewSourceOptions(itemType)) {}

TSourceSetOptions::~TSourceSetOptions() = default;

void TSourceSetOptions::SelectItemByName(const std::string& name) { FSource->SetItemName(name); }

T1ItemSourceSetOptions::T1ItemSourceSetOptions(const std::string& sourceType, TConvertSessionObjectFactory* factory)
    : TSourceSetOptions(sourceType, sourceType, factory) {}

void T1ItemSourceSetOptions::SaveToFile(const std::string& fileName, const std::string& section) {
    FSource->SaveToFile(fileName, section);
}

void T1ItemSourceSetOptions::LoadFromFile(const std::string& fileName, const std::string& section) {
    FSource->LoadFromFile(fileName, section);
    // The structure is read right after loading; failures are only logged.
    FSource->ReadStructureForView();
}

bool T1ItemSourceSetOptions::Equals(TDataConvertModel* other) {
    return FSource->Equals(static_cast<T1ItemSourceSetOptions*>(other)->FSource.get());
}

TNItemSourceSetOptions::TNItemSourceSetOptions(const std::string& itemType, const std::string& setType,
                                               TConvertSessionObjectFactory* factory)
    : TSourceSetOptions(itemType + "Set", itemType, factory),
      FSetType(setType),
      FChoice(factory->NewSourceSetChoiceOptions(itemType)) {
    // The source keeps the set type because ConfigItem reads it to decide when to reset the column
    // choice.
    FSource->SetType = setType;
}

TNItemSourceSetOptions::~TNItemSourceSetOptions() = default;

void TNItemSourceSetOptions::SaveToFile(const std::string& fileName, const std::string& section) {
    FChoice->SaveToFile(fileName, section);
    FSource->SaveToFile(fileName, section);
}

void TNItemSourceSetOptions::LoadFromFile(const std::string& fileName, const std::string& section) {
    FChoice->LoadFromFile(fileName, section);
    // Column settings are always loaded for N-to-1. For other set types they are loaded only when
    // the file contains "MapColumns=" somewhere, and never when the file cannot be read.
    bool loadSource = FSetType == "SetTypeNTo1";
    if (!loadSource) {
        std::string text;
        loadSource = ReadWholeFile(fileName, text) && text.find("MapColumns=") != std::string::npos;
    }
    if (loadSource) FSource->LoadFromFile(fileName, section);
    // A set without any chosen item names no first item: there is nothing to read.
    std::string first = FChoice->GetFirstItem();
    if (first.empty()) return;
    // The schema is applied before the item name, and only when the source is a table source and
    // the choice is a schema choice.
    if (auto* table = dynamic_cast<TTableSourceOptions*>(FSource.get()))
        if (auto* schema = dynamic_cast<TSchemaChoiceOptions*>(FChoice.get()))
            table->SetSchema(schema->SchemaOptions().SourceSchema);
    FSource->SetItemName(first);
    FSource->ReadStructureForView();
}

bool TNItemSourceSetOptions::Equals(TDataConvertModel* other) {
    auto* o = static_cast<TNItemSourceSetOptions*>(other);
    return FChoice->Equals(o->FChoice.get()) && FSource->Equals(o->FSource.get());
}

void TNItemSourceSetOptions::ConfigItem(int index) { FChoice->ConfigItem(FSource.get(), index); }

int TNItemSourceSetOptions::ItemCount() { return FChoice->ItemCount(); }

std::string TNItemSourceSetOptions::GetSourceText() { return FChoice->GetSchemaText(); }

void TNItemSourceSetOptions::SelectItemByName(const std::string& name) {
    int index = FChoice->IndexOfItem(name);
    // An unknown name throws instead of leaving the source on its previous item.
    if (index < 0) throw Exception("Can not find source item: " + name);
    ConfigItem(index);
}
