/*
 * Declares the item maps that decide which source items become which destination items, and the
 * column options that store the list. TItemMapOptions borrows the source and destination sets and
 * turns an item index into a configured item through SelectItem. The 1-to-1 map does nothing per
 * item; the N-to-1 and N-to-N maps override SelectItem. TNToNItemMapOptions owns a TItemMapItems
 * list and hands its address to the source and destination column options it gets from the
 * factory.
 */
#pragma once
// Which items of a session are converted, in which order and under which names.
#include <memory>
#include <string>
#include <vector>

#include "session/DataConvertModel.h"

class TSourceSetOptions;
class TDestSetOptions;
class TConvertTypeOptions;
class TConvertSessionObjectFactory;

class TItemMapOptions : public TDataConvertModel {
public:
    void SaveToFile(const std::string& fileName, const std::string& section) override {}
    void LoadFromFile(const std::string& fileName, const std::string& section) override {}
    // The base holds nothing of its own to save or compare, so any two are equal.
    bool Equals(TDataConvertModel* other) override { return true; }

    virtual void SetSourceSet(TSourceSetOptions* options) { FSourceSet = options; }
    virtual void SetDestSet(TDestSetOptions* options) { FDestSet = options; }
    virtual int ItemCount();
    virtual void SelectItem(int index) = 0;
    virtual void AfterItem(int index) {}

    TSourceSetOptions* SourceSet() const { return FSourceSet; }
    TDestSetOptions* DestSet() const { return FDestSet; }

protected:
    // Borrowed: set through SetSourceSet and SetDestSet and never freed here.
    TSourceSetOptions* FSourceSet = nullptr;
    TDestSetOptions* FDestSet = nullptr;
};

class T1To1ItemMapOptions : public TItemMapOptions {
public:
    void SelectItem(int index) override {}
};

class TNTo1ItemMapOptions : public TItemMapOptions {
public:
    void SelectItem(int index) override;
};

struct TItemMapItem {
    // Only included items count in ItemCount and GetOriginIndex.
    bool Include = true;
    std::string SourceName;
    // Empty means the destination column options choose the name.
    std::string DestName;
    bool operator==(const TItemMapItem& o) const {
        return Include == o.Include && SourceName == o.SourceName && DestName == o.DestName;
    }
};
using TItemMapItems = std::vector<TItemMapItem>;

class TItemMapSourceColumnOptions : public TDataConvertModel {
public:
    explicit TItemMapSourceColumnOptions(TItemMapItems* items = nullptr) : FItems(items) {}
    void SetItems(TItemMapItems* items) { FItems = items; }
    bool IncludeAllSourceItems = false;

    void SaveToFile(const std::string& fileName, const std::string& section) override;
    // Rebuilds the item list from the names ReadSessionItemNames finds.
    void LoadFromFile(const std::string& fileName, const std::string& section) override;
    bool Equals(TDataConvertModel* other) override;

protected:
    virtual bool ReadsIncludeAll() { return true; }
    // A borrowed list that may be nullptr, in which case LoadFromFile reads only the flag.
    TItemMapItems* FItems;
};

class TTableItemMapSourceColumnOptions : public TItemMapSourceColumnOptions {
protected:
    // Keeps IncludeAllSourceItems out of loading; saving still writes it.
    bool ReadsIncludeAll() override { return false; }
};

class TItemMapDestColumnOptions : public TDataConvertModel {
public:
    explicit TItemMapDestColumnOptions(TItemMapItems* items = nullptr) : FItems(items) {}
    void SetItems(TItemMapItems* items) { FItems = items; }

    void SaveToFile(const std::string& fileName, const std::string& section) override {}
    void LoadFromFile(const std::string& fileName, const std::string& section) override {}
    bool Equals(TDataConvertModel* other) override { return true; }

    virtual void Prepare() {}
    // The destination's description of an item: the name itself.
    virtual std::string ItemInfoFor(const std::string& destName) { return destName; }
    virtual void SetCurrentSourceName(const std::string& sourceName) {}
    // index is a position in the whole list, not among included items.
    virtual std::string DestName(int index) = 0;

protected:
    // Borrowed, like the list on the source side.
    TItemMapItems* FItems;
};

class TFileItemMapDestColumnOptions : public TItemMapDestColumnOptions {
public:
    // The default destination name of the item's source: the source name itself.
    std::string DestName(int index) override;
};

class TNToNItemMapOptions : public TItemMapOptions {
public:
    TNToNItemMapOptions(TConvertTypeOptions* convertType, TConvertSessionObjectFactory* factory);
    ~TNToNItemMapOptions() override;

    void SaveToFile(const std::string& fileName, const std::string& section) override;
    void LoadFromFile(const std::string& fileName, const std::string& section) override;
    bool Equals(TDataConvertModel* other) override;
    int ItemCount() override;
    void SelectItem(int index) override;

    TItemMapItems& Items() { return FItems; }
    // Position in the list of the index-th included item; raises when there is none.
    int GetOriginIndex(int index) const;
    TItemMapSourceColumnOptions* SourceColumnOptions() const { return FSourceColumns.get(); }
    TItemMapDestColumnOptions* DestColumnOptions() const { return FDestColumns.get(); }

private:
    // Declared before the column options, so it is destroyed after them.
    TItemMapItems FItems;
    std::unique_ptr<TItemMapSourceColumnOptions> FSourceColumns;
    std::unique_ptr<TItemMapDestColumnOptions> FDestColumns;
};
