#pragma once
// One export job: the convert type and the five option objects it selects, saved to
// and loaded from one section of a session file, run item by item.
#include <memory>
#include <string>
#include <vector>

#include "session/ConvertItem.h"
#include "session/ConvertMiscOptions.h"
#include "session/ConvertRowsSelectOptions.h"
#include "session/ConvertTypeOptions.h"
#include "session/DestSetOptions.h"
#include "session/ItemMapOptions.h"
#include "session/SourceSetOptions.h"
#include "session/TaskSession.h"

class TConvertSessionObjectFactory;

class TConvertSession : public TTaskSession {
public:
    // Sessions are made by the session object factory (NewSession), never directly.
    TConvertSession(std::unique_ptr<TConvertTypeOptions> convertType, TConvertSessionObjectFactory* factory);
    ~TConvertSession() override;

    void SaveToFile(const std::string& fileName) override;
    void LoadFromFile(const std::string& fileName) override;
    // Reads the models from a file without making it the session's file (no recent-list
    // entry): a session built from the command line's arguments.
    void LoadModels(const std::string& fileName);
    bool Equals(TTaskSession* other) override;
    void WriteModels(const std::string& fileName) override;
    bool IsBlank() override;
    std::unique_ptr<TTaskSession> NewSameType() override;
    void Describe(std::string& text) override;
    std::string Describe();

    int ItemCount();
    void ConfigOne(int index);
    void AfterConvertOne(int index);
    bool ItemAccepted();
    std::string CurrentSourceName();
    std::string CurrentDestName();
    // "Convert" when the session has no section name.
    std::string ModelSection() const;

    const std::vector<TDataConvertModel*>& Models() const { return FModelRefs; }
    TConvertTypeOptions* ConvertTypeOptions() const { return FConvertType; }
    TSourceSetOptions* SourceSetOptions() const { return FSourceSet; }
    TDestSetOptions* DestSetOptions() const { return FDestSet; }
    TItemMapOptions* ItemMapOptions() const { return FItemMap; }
    TConvertRowsSelectOptions* RowsSelectOptions() const { return FRowsSelect; }
    TConvertMiscOptions* MiscOptions() const { return FMisc; }
    TConvertItem* ConvertItem() const { return FConvertItem.get(); }
    TConvertSessionObjectFactory* Factory() const { return FFactory; }

private:
    TConvertSessionObjectFactory* FFactory;
    std::vector<std::unique_ptr<TDataConvertModel>> FModels;  // owns all six, in model order
    std::vector<TDataConvertModel*> FModelRefs;
    TConvertTypeOptions* FConvertType;
    TSourceSetOptions* FSourceSet;
    TDestSetOptions* FDestSet;
    TItemMapOptions* FItemMap;
    TConvertRowsSelectOptions* FRowsSelect;
    TConvertMiscOptions* FMisc;
    std::unique_ptr<TConvertItem> FConvertItem;
};
