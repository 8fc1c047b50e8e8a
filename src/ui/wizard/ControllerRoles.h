#pragma once
// The controller roles a wizard wires together: source pages, source and destination
// sets, destination parts, item map, field map, preview and run. Each role adds the
// operations the change links and the wizard call; concrete controllers derive from
// them and register by name.
#include <memory>
#include <string>

#include "ui/wizard/DataConvertController.h"

class TConvertSession;
class TDestOptions;
class TSourceOptions;
class TSourceSetOptions;

// The controller of one source page part (table, query, the data grid around them).
class TSourceController : public TDataConvertController {};

// A destination part (a file target with its export part).
class TDestController : public TDataConvertController {
public:
    // The source changed: proposals that follow the source (file name, sheet).
    virtual void RefreshFromSource(TSourceSetOptions* sourceSet) {}
    // Opens what the run wrote.
    virtual void ViewOutput() {}
    // A session was loaded: the source its destination was saved with (proposals follow
    // only a source that differs from it).
    virtual void SourceLoaded(TSourceSetOptions* sourceSet) {}
};
class TFileExportController : public TDataConvertController {};
class TDestSetContainController : public TDataConvertController {
public:
    virtual void ViewOutput() {}
};

// The source side of a session (one source, or a chosen set of items).
class TSourceSetController : public TDataConvertController {
public:
    // The choice part that the source-set page saves before it is checked (none for one source).
    virtual TDataConvertController* ChoiceController() { return nullptr; }
};

// The destination side of a session. It also knows the source set, whose changes it follows.
class TDestSetController : public TDataConvertController {
public:
    void SetSourceSetOptions(TSourceSetOptions* sourceSet) { FSourceSet = sourceSet; }
    TSourceSetOptions* SourceSetOptions() const { return FSourceSet; }
    virtual void RefreshFromSource();
    virtual void ViewOutput();
    void LoadSessionOptions() override;

protected:
    TSourceSetOptions* FSourceSet = nullptr;  // borrowed
};

class TItemMapController : public TDataConvertController {
public:
    virtual void RefreshFromSource() {}
    virtual void RefreshFromDest() {}
    // The per-item results after a run.
    virtual void RefreshResults() {}
};
class TNullItemMapController : public TItemMapController {};

// Controllers that work on the current item's source and destination options.
class TItemPartController : public TDataConvertController {
public:
    void SetSourceOptions(TSourceOptions* source) { FSource = source; }
    void SetDestOptions(TDestOptions* dest) { FDest = dest; }
    TSourceOptions* SourceOptions() const { return FSource; }
    TDestOptions* DestOptions() const { return FDest; }

protected:
    TSourceOptions* FSource = nullptr;  // borrowed
    TDestOptions* FDest = nullptr;      // borrowed
};

class TFieldMapController : public TItemPartController {
public:
    virtual void RefreshFromSource() {}
    virtual void RefreshFromDest() {}
};

class TPreviewController : public TItemPartController {
public:
    virtual void RefreshFromSource() {}
    virtual void Refresh() {}
};
class TNullPreviewController : public TPreviewController {};

// The run page's controller: runs and stops the session.
class TExecuteController : public TDataConvertController {
public:
    void SetSession(TConvertSession* session) { FSession = session; }
    TConvertSession* Session() const { return FSession; }
    virtual void Run() {}
    virtual void Stop() {}

protected:
    TConvertSession* FSession = nullptr;  // borrowed
};
