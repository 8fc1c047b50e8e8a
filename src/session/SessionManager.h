#pragma once
// Saving and reopening sessions: whether a session changed, the checks and name rules
// of the "Save Session" dialog, and the copy of a session written before each run.
#include <functional>
#include <memory>
#include <string>

class TTaskSession;
class TConvertSession;

// True when the session has no file or differs from what its file holds.
bool IsModified(TTaskSession* session);
// The file name, else the session's description.
std::string SessionTitle(TTaskSession* session);
// Creates (or empties) the file with one empty line: "" on success, else the error text.
std::string TryCreateFile(const std::string& fileName);
// Writes the session's models to "recent.<ext>" in the application-data folder.
void DumpRecentSession(TTaskSession* session);

// The checks of the "Save Session" dialog on the name the user gave. A bare name goes
// into the documents folder's "Sheetmere" folder with blanks made "_", and gets the
// default extension when it has none. Returns "" and the final name, or the message
// the dialog shows.
std::string CheckSessionFileName(const std::string& name, const std::string& defaultExt, std::string& result);
// "Save Session (" + title with line breaks as two blanks + ")".
std::string SaveSessionDescription(TTaskSession* session);

// One save interaction: the session and whether a batch file is to be made.
class TSessionSaver {
public:
    explicit TSessionSaver(TTaskSession* session) : Session(session) {}
    TTaskSession* Session;
    bool MakeBatchFile = false;
    std::string FileName;  // the name the dialog accepted
};

class TSessionManager {
public:
    // Window-mode hooks: the Yes/No question, the "Save Session" dialog (true when
    // confirmed; it fills the saver) and the batch-file dialog for a saved file.
    std::function<bool(const std::string& question)> OnAskYesNo;
    std::function<bool(TSessionSaver& saver)> OnSaveDialog;
    std::function<void(const std::string& sessionFile)> OnMakeBatchFile;

    bool AskSave(TTaskSession* session);
    bool SaveAs(TTaskSession* session);
};
