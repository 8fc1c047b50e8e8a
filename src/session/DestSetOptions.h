#pragma once
// The destination side of a session: one target, or many targets placed by a set
// container; either way one destination options object serves the current item.
#include <memory>
#include <string>

#include "session/DataConvertModel.h"
#include "session/DestSetContainOptions.h"
#include "session/FileDestOptions.h"

class TConvertSessionObjectFactory;

class TDestSetOptions : public TDataConvertModel {
public:
    TDestSetOptions(const std::string& destType, TConvertSessionObjectFactory* factory);
    ~TDestSetOptions() override;

    // The destination options of the current item.
    TFileDestOptions* DestOptions() const { return FDestOptions.get(); }
    const std::string& DestType() const { return FDestType; }

    // Sets up the destination for one item of the item map (source and destination
    // names and the destination's description of the item).
    virtual void SetupItem(const std::string& sourceName, const std::string& destName, const std::string& itemInfo);
    virtual std::string Description() = 0;
    bool IsItemSetup() const { return FItemSetup; }
    // A run over the items starts.
    virtual void BeginItems() {}

protected:
    std::string FDestType;
    std::unique_ptr<TFileDestOptions> FDestOptions;
    bool FItemSetup = false;
    std::string FItemInfo;
};

class T1ItemDestSetOptions : public TDestSetOptions {
public:
    using TDestSetOptions::TDestSetOptions;
    void SaveToFile(const std::string& fileName, const std::string& section) override;
    void LoadFromFile(const std::string& fileName, const std::string& section) override;
    bool Equals(TDataConvertModel* other) override;
    // The target file; empty while none is chosen.
    std::string Description() override;
};

class TNItemDestSetOptions : public TDestSetOptions {
public:
    TNItemDestSetOptions(const std::string& itemType, TConvertSessionObjectFactory* factory);
    ~TNItemDestSetOptions() override;
    void SaveToFile(const std::string& fileName, const std::string& section) override;
    void LoadFromFile(const std::string& fileName, const std::string& section) override;
    bool Equals(TDataConvertModel* other) override;
    void SetupItem(const std::string& sourceName, const std::string& destName, const std::string& itemInfo) override;
    std::string Description() override;
    void BeginItems() override { FContain->BeginItems(); }
    TDestSetContainOptions* Contain() const { return FContain.get(); }

private:
    std::unique_ptr<TDestSetContainOptions> FContain;
};
