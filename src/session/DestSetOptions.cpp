/*
 * Builds the destination side of a session around one file destination that the factory creates
 * for the item type. SetupItem hands each item's names and info to that destination. The
 * single-target variant saves, loads and compares the destination directly. The many-target
 * variant persists only its set container and lets the container rewrite the shared destination
 * for every item.
 */
#include "session/DestSetOptions.h"

#include "session/ConvertSessionObjectFactory.h"

// The factory returns a general TDestOptions, and anything that is not a file destination is
// refused with its class name in the message. Ownership moves by release then reset, so the object
// has one owner throughout.
TDestSetOptions::TDestSetOptions(const std::string& destType, TConvertSessionObjectFactory* factory)
    : FDestType(destType) {
    // "ExcelSet" asks for the "Excel" item class; a type without "Set" is passed as is.
    std::unique_ptr<TDestOptions> d = factory->NewDestOptions(TConvertTypeOptions::ItemTypeOf(destType));
    auto* file = dynamic_cast<TFileDestOptions*>(d.get());
    if (!file) throw Exception("Cast Error: TDestOptions to TFileDestOptions, Real type: " + TRttiUtil::GetClassName(d.get()));
    d.release();
    FDestOptions.reset(file);
}

TDestSetOptions::~TDestSetOptions() = default;

// The base records only the item info and marks setup as done. The names are used by the
// many-target override.
void TDestSetOptions::SetupItem(const std::string&, const std::string&, const std::string& itemInfo) {
    FItemInfo = itemInfo;
    FItemSetup = true;
}

void T1ItemDestSetOptions::SaveToFile(const std::string& fileName, const std::string& section) {
    FDestOptions->SaveToFile(fileName, section);
}

// AfterLoad follows LoadFromFile, as the base class expects.
void T1ItemDestSetOptions::LoadFromFile(const std::string& fileName, const std::string& section) {
    FDestOptions->LoadFromFile(fileName, section);
    FDestOptions->AfterLoad();
}

bool T1ItemDestSetOptions::Equals(TDataConvertModel* other) {
    return FDestOptions->Equals(static_cast<T1ItemDestSetOptions*>(other)->FDestOptions.get());
}

std::string T1ItemDestSetOptions::Description() { return FDestOptions->DestFile(); }

// The base creates the file destination first, then the set container is created for the same type
// text.
TNItemDestSetOptions::TNItemDestSetOptions(const std::string& itemType, TConvertSessionObjectFactory* factory)
    : TDestSetOptions(itemType, factory), FContain(factory->NewDestSetContainOptions(itemType)) {}

TNItemDestSetOptions::~TNItemDestSetOptions() = default;

// Only the container's settings are written. The per-item destination is rewritten by SetupItem
// for each item, so it is not persisted here.
void TNItemDestSetOptions::SaveToFile(const std::string& fileName, const std::string& section) {
    FContain->SaveToFile(fileName, section);
}

void TNItemDestSetOptions::LoadFromFile(const std::string& fileName, const std::string& section) {
    FContain->LoadFromFile(fileName, section);
}

bool TNItemDestSetOptions::Equals(TDataConvertModel* other) {
    return FContain->Equals(static_cast<TNItemDestSetOptions*>(other)->FContain.get());
}

// The base records the item first. The container then overwrites the shared destination's file,
// encoding and Excel settings for this item.
void TNItemDestSetOptions::SetupItem(const std::string& sourceName, const std::string& destName,
                                     const std::string& itemInfo) {
    TDestSetOptions::SetupItem(sourceName, destName, itemInfo);
    FContain->ApplyToItem(FDestOptions.get(), sourceName, destName);
}

std::string TNItemDestSetOptions::Description() { return FContain->Description(); }
