#pragma once
// The source side of a session: one source, or a set of items of one kind chosen
// from a schema, read one after the other through one source options object.
#include <memory>
#include <string>

#include "session/DataConvertModel.h"
#include "session/SourceOptions.h"
#include "session/SourceSetChoiceOptions.h"

class TConvertSessionObjectFactory;

class TSourceSetOptions : public TDataConvertModel {
public:
    TSourceSetOptions(const std::string& sourceType, const std::string& itemType, TConvertSessionObjectFactory* factory);
    ~TSourceSetOptions() override;

    virtual void SelectItem(int index) {}
    virtual void ConfigItem(int index) = 0;
    virtual int ItemCount() = 0;
    virtual std::string GetSourceText() = 0;

    // Makes the source point at the item of that name.
    virtual void SelectItemByName(const std::string& name);
    // The destination name proposed for a source item: the name itself.
    virtual std::string DefaultDestName(const std::string& sourceName) { return sourceName; }

    const std::string& SourceType() const { return FSourceType; }
    TSourceOptions* Source() const { return FSource.get(); }

protected:
    std::string FSourceType;
    std::unique_ptr<TSourceOptions> FSource;
};

class T1ItemSourceSetOptions : public TSourceSetOptions {
public:
    T1ItemSourceSetOptions(const std::string& sourceType, TConvertSessionObjectFactory* factory);
    void SaveToFile(const std::string& fileName, const std::string& section) override;
    void LoadFromFile(const std::string& fileName, const std::string& section) override;
    bool Equals(TDataConvertModel* other) override;
    void ConfigItem(int index) override {}
    int ItemCount() override { return 1; }
    std::string GetSourceText() override { return FSource->GetSourceText(); }
};

class TNItemSourceSetOptions : public TSourceSetOptions {
public:
    TNItemSourceSetOptions(const std::string& itemType, const std::string& setType,
                           TConvertSessionObjectFactory* factory);
    ~TNItemSourceSetOptions() override;
    void SaveToFile(const std::string& fileName, const std::string& section) override;
    void LoadFromFile(const std::string& fileName, const std::string& section) override;
    bool Equals(TDataConvertModel* other) override;
    void ConfigItem(int index) override;
    int ItemCount() override;
    std::string GetSourceText() override;
    void SelectItemByName(const std::string& name) override;

    const std::string& SetType() const { return FSetType; }
    TSourceSetChoiceOptions* Choice() const { return FChoice.get(); }

private:
    std::string FSetType;
    std::unique_ptr<TSourceSetChoiceOptions> FChoice;
};
