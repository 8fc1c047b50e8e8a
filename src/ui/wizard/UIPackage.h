#pragma once
// UI packages: the controls of one part of a wizard page, found on the page by their
// object names when the package is bound to it. Controllers read their controls from
// their package, never from the page, so one part can sit on any page that carries
// those names.
#include <QWidget>
#include <memory>
#include <string>

#include "app/RttiUtil.h"
#include "ui/UiUtil.h"

class TConvertTypeOptions;
class TSessionWindowFactory;

class TUIPackage : public TObject {
public:
    // Finds the package's controls on the form; the base finds none.
    virtual void Bind(QWidget* form) { FForm = form; }

    QWidget* Form() const { return FForm; }
    // What a package created by name is built for (set by the factory after creating it).
    const std::string& ItemType() const { return FItemType; }
    void SetItemType(const std::string& itemType) { FItemType = itemType; }

protected:
    QWidget* FForm = nullptr;

private:
    std::string FItemType;
};

// The base of every part of a page; by itself an empty part.
class TPartUIPackage : public TUIPackage {};

// The eight parts of a wizard, in this order: source area, destination area, item map,
// field map, preview, row selection, run page, miscellaneous.
class TConvertUIPackage : public TUIPackage {
public:
    TConvertUIPackage(TConvertTypeOptions* options, TSessionWindowFactory& factory);
    ~TConvertUIPackage() override;
    // Binds every part to the one form, in part order.
    void Bind(QWidget* form) override;

    TConvertTypeOptions* ConvertTypeOptions() const { return FConvertTypeOptions; }
    TPartUIPackage* SourceArea() const { return FSourceArea.get(); }
    TPartUIPackage* DestArea() const { return FDestArea.get(); }
    TPartUIPackage* ItemMap() const { return FItemMap.get(); }
    TPartUIPackage* FieldMap() const { return FFieldMap.get(); }
    TPartUIPackage* Preview() const { return FPreview.get(); }
    TPartUIPackage* RowsSelect() const { return FRowsSelect.get(); }
    TPartUIPackage* Execute() const { return FExecute.get(); }
    TPartUIPackage* Misc() const { return FMisc.get(); }

protected:
    TConvertTypeOptions* FConvertTypeOptions;  // borrowed from the session
    std::unique_ptr<TPartUIPackage> FSourceArea;
    std::unique_ptr<TPartUIPackage> FDestArea;
    std::unique_ptr<TPartUIPackage> FItemMap;
    std::unique_ptr<TPartUIPackage> FFieldMap;
    std::unique_ptr<TPartUIPackage> FPreview;
    std::unique_ptr<TPartUIPackage> FRowsSelect;
    std::unique_ptr<TPartUIPackage> FExecute;
    std::unique_ptr<TPartUIPackage> FMisc;
};

// Many-to-many sessions: the same parts; the run page's per-item results would go to
// the item map's grid, whose result columns this program never shows.
class TBatchConvertUIPackage : public TConvertUIPackage {
public:
    using TConvertUIPackage::TConvertUIPackage;
};
