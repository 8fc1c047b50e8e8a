/*
 * Ties one wizard's controllers to its session. The form mapper walks borrowed controllers in the
 * order they were added. The save/load agent pairs the session with that mapper to load, save and
 * close. The view configuration owns the controllers, wires them in its constructor and forwards
 * its public calls to the mapper, the agent and single controllers.
 */
#pragma once
// What ties one wizard's controllers to its session: the form mapper (all controllers
// in order), the save/load agent (session files through the session manager) and the
// view configuration that builds the eight controllers and their change links.
#include <memory>
#include <string>
#include <vector>

#include "ui/wizard/ControllerRoles.h"

class TConvertSession;
class TConvertUIPackage;
class TSessionManager;
class TSessionWindowFactory;

class TConvertSessionFormMapper {
public:
    void AddController(TDataConvertController* controller) { FControllers.push_back(controller); }
    void SessionToForm();
    void FormToSession();
    bool ValidateForm();
    const std::vector<TDataConvertController*>& Controllers() const { return FControllers; }

private:
    std::vector<TDataConvertController*> FControllers;  // borrowed
};

class TConvertSessionSaveLoadAgent {
public:
    // Keeps references only, so the session and the mapper must outlive the agent.
    TConvertSessionSaveLoadAgent(TConvertSession& session, TConvertSessionFormMapper& mapper)
        : FSession(session), FMapper(mapper) {}
    void Load(const std::string& fileName);
    bool Save();
    bool CloseQuery();

private:
    TSessionManager& Manager();
    TConvertSession& FSession;
    TConvertSessionFormMapper& FMapper;
};

class TConvertSessionViewConfiguration {
public:
    TConvertSessionViewConfiguration(TConvertSession& session, TConvertUIPackage& package,
                                     TSessionWindowFactory& factory);
    ~TConvertSessionViewConfiguration();

    // Each call below is forwarded; the agent and the mapper exist once the constructor has run.
    void LoadSessionFile(const std::string& fileName) { FAgent->Load(fileName); }
    bool Save() { return FAgent->Save(); }
    bool CloseQuery() { return FAgent->CloseQuery(); }
    void FormToSession() { FMapper->FormToSession(); }
    void SessionToForm() { FMapper->SessionToForm(); }
    bool ValidateForm() { return FMapper->ValidateForm(); }
    // Run and Stop go to the execute controller, which was given the whole session rather than a
    // model.
    void Run() { FExecute->Run(); }
    void Stop() { FExecute->Stop(); }
    void ViewOutput() { FDestSet->ViewOutput(); }

    // Non-owning, and valid as long as the configuration lives.
    TSourceSetController* SourceSetController() const { return FSourceSet; }
    TDestSetController* DestSetController() const { return FDestSet; }
    TItemMapController* ItemMapController() const { return FItemMap; }
    TFieldMapController* FieldMapController() const { return FFieldMap; }
    TPreviewController* PreviewController() const { return FPreview; }
    TDataConvertController* RowsSelectController() const { return FRowsSelect; }
    TExecuteController* ExecuteController() const { return FExecute; }
    TDataConvertController* MiscController() const { return FMisc; }
    TConvertSessionFormMapper& FormMapper() const { return *FMapper; }

private:
    // The controllers are owned by FControllers (source set, destination set, item map,
    // field map, preview, row selection, run, miscellaneous).
    TSourceSetController* FSourceSet = nullptr;
    TDestSetController* FDestSet = nullptr;
    TItemMapController* FItemMap = nullptr;
    TFieldMapController* FFieldMap = nullptr;
    TPreviewController* FPreview = nullptr;
    // Declared before FAgent, which the constructor builds with a reference to this mapper.
    std::unique_ptr<TConvertSessionFormMapper> FMapper;
    TConvertSession& FSession;
    TConvertUIPackage& FPackage;
    std::unique_ptr<TConvertSessionSaveLoadAgent> FAgent;
    TDataConvertController* FRowsSelect = nullptr;
    TExecuteController* FExecute = nullptr;
    TDataConvertController* FMisc = nullptr;
    // Declared last, so it is built before the constructor body fills it and destroyed first,
    // before the mapper whose pointers refer into it.
    std::vector<std::unique_ptr<TDataConvertController>> FControllers;
};
