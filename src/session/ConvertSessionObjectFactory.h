#pragma once
// Chooses every class of a session, of its wizard pages and of its run from the
// convert type: by shape (one to one, many to one, many to many) and by name from
// class tables that the product fills.
#include <map>
#include <memory>
#include <string>

#include "app/RttiUtil.h"
#include "session/ConvertSession.h"
#include "session/GlobalFactories.h"
#include "session/TaskSession.h"

class TSourceOptions;
class TSourceSetChoiceOptions;
class TDestOptions;
class TFileExportOptions;
class TDestSetContainOptions;
class TConvertSessionExecutor;
class TConvertOutputer;

class TSessionObjectFactory : public TObject {};

class TConvertSessionObjectFactory : public TSessionObjectFactory {
public:
    using TClassTable = std::map<std::string, std::map<std::string, std::string>>;  // role -> item type -> name

    TConvertSessionObjectFactory();
    ~TConvertSessionObjectFactory() override;
    // Fills the tables (the constructor cannot reach the product's overrides).
    void Init();

    virtual bool IsSessionFile(const std::string& fileName);
    // Opens a session file; refuses one that can not be recognised (UTF-16 text, no
    // session section, an unknown convert type or one that does not fit its types).
    virtual std::unique_ptr<TConvertSession> OpenSession(const std::string& fileName);
    virtual std::unique_ptr<TConvertSessionExecutor> NewExecutor();
    // An outputer that writes the run's lines to the log file.
    virtual std::unique_ptr<TConvertOutputer> NewLogOutputer(const std::string& sessionFile, const std::string& logFile);
    virtual void InitExtensions() = 0;
    virtual void InitSessionFileSettings() = 0;
    virtual void InitClassTables() = 0;
    // The class name of the page form for an item type and page kind.
    virtual std::string WizardDlgClassName(const std::string& itemType, const std::string& pageKind);
    virtual std::unique_ptr<TItemMapSourceColumnOptions> NewItemMapSourceColumnOptions(const std::string& sourceType) = 0;
    virtual std::unique_ptr<TItemMapDestColumnOptions> NewItemMapDestColumnOptions(const std::string& destType) = 0;
    virtual std::string ItemMapSourceColumnControllerClassName(const std::string& sourceType) = 0;
    virtual std::string ItemMapDestColumnControllerClassName() = 0;
    virtual std::string ItemMapFieldsConfigColumnControllerClassName() = 0;
    virtual std::string FieldMapControllerClassName(const TConvertTypeOptions& options);
    virtual bool FieldMapShowsAllColumns() { return true; }

    // Class tables.
    void RegisterSourceClass(const std::string& itemType, const std::string& role, const std::string& shortName);
    void RegisterDestClass(const std::string& itemType, const std::string& role, const std::string& shortName);
    std::string GetSourceTypeClass(const std::string& itemType, const std::string& role) const;
    std::string GetDestTypeClass(const std::string& itemType, const std::string& role) const;
    static std::string QualifiedName(const std::string& shortName);
    static std::string OriginName(const std::string& itemType);
    TSessionFileSetting GetSessionFileSetting(const std::string& convertType) const;
    std::string GetConvertTypeOfExt(const std::string& ext) const;
    static std::string ItemsNoun(const std::string& sourceType);

    // Creation by role.
    std::unique_ptr<TSourceOptions> NewSourceOptions(const std::string& itemType);
    std::unique_ptr<TSourceSetChoiceOptions> NewSourceSetChoiceOptions(const std::string& itemType);
    std::unique_ptr<TDestOptions> NewDestOptions(const std::string& itemType);
    std::unique_ptr<TFileExportOptions> NewFileExportOptions(const std::string& itemType);
    std::unique_ptr<TDestSetContainOptions> NewDestSetContainOptions(const std::string& itemType);
    // Window parts are created by the class names the tables give.
    std::string SourceUIPackageClassName(const std::string& itemType) const;
    std::string SourceControllerClassName(const std::string& itemType) const;

    // Creation by shape; each raises "TConvertSessionObjectFactory.<name> Error
    // ConvertTypeOptions: <description>" for a convert type of none of the three shapes.
    std::unique_ptr<TSourceSetOptions> NewSourceSetOptions(TConvertTypeOptions& options);
    std::unique_ptr<TDestSetOptions> NewDestSetOptions(TConvertTypeOptions& options);
    std::unique_ptr<TItemMapOptions> NewItemMapOptions(TConvertTypeOptions& options);
    // The class names the window parts of a shape are built from.
    std::string SourceSetControllerClassName(TConvertTypeOptions& options);
    std::string DestSetControllerClassName(TConvertTypeOptions& options);
    std::string SourceAreaUIPackageClassName(TConvertTypeOptions& options);
    std::string DestAreaUIPackageClassName(TConvertTypeOptions& options);
    std::string ItemMapUIPackageClassName(TConvertTypeOptions& options);
    std::string ItemMapControllerClassName(TConvertTypeOptions& options);  // "" for no shape
    std::string ExecuteUIPackageClassName(TConvertTypeOptions& options);
    std::string ExecuteControllerClassName(TConvertTypeOptions& options);
    std::string UIPackageClassName(TConvertTypeOptions& options);
    std::string WizardClassName(TConvertTypeOptions& options);
    std::string PreviewUIPackageClassName(TConvertTypeOptions&) { return "TPartUIPackage"; }
    std::string PreviewControllerClassName(TConvertTypeOptions&) { return "TNullPreviewController"; }
    std::string FieldMapUIPackageClassName(TConvertTypeOptions&) { return "TFieldMapUIPackage"; }

    // Sessions.
    std::unique_ptr<TConvertSession> NewSession(std::unique_ptr<TConvertTypeOptions> options);

protected:
    std::map<std::string, std::string> FExtensions;               // ".uld" -> "TableToExcel"
    std::map<std::string, TSessionFileSetting> FSessionFileSettings;  // convert type -> setting
    TClassTable FSourceClasses;
    TClassTable FDestClasses;

private:
    static void CheckSessionFile(const std::string& fileName);
    void CheckConvertType(const TConvertTypeOptions& options, const std::string& fileName) const;
    // Which of three answers the shape of the convert type selects.
    std::string ByShape(const std::string& operation, TConvertTypeOptions& options, const std::string& oneToOne,
                        const std::string& manyToOne, const std::string& manyToMany);
};

class TTablomirSessionObjectFactory : public TConvertSessionObjectFactory {
public:
    TTablomirSessionObjectFactory();
    void InitExtensions() override;
    void InitSessionFileSettings() override;
    void InitClassTables() override;
    std::string WizardDlgClassName(const std::string& itemType, const std::string& pageKind) override;
    std::unique_ptr<TItemMapSourceColumnOptions> NewItemMapSourceColumnOptions(const std::string& sourceType) override;
    std::unique_ptr<TItemMapDestColumnOptions> NewItemMapDestColumnOptions(const std::string& destType) override;
    std::string ItemMapSourceColumnControllerClassName(const std::string& sourceType) override;
    std::string ItemMapDestColumnControllerClassName() override { return "TFileItemMapDestColumnController"; }
    std::string ItemMapFieldsConfigColumnControllerClassName() override {
        return "TNullItemMapFiledsConfigColumnController";
    }
    std::string FieldMapControllerClassName(const TConvertTypeOptions&) override { return "TFileColumnMapController"; }
};
