/*
 * Helpers behind saving sessions. Change detection reloads the session's file into a fresh object
 * of the same type and compares the two. A title falls back to the session description when there
 * is no file. TryCreateFile probes whether a file can be written by creating it with one line
 * break; both the save-name check and the recent-session dump use it before writing.
 * TSessionManager asks its questions through optional callbacks: an unset question counts as
 * declined, and an unset dialog as cancelled.
 */
#include "session/SessionManager.h"

#include <cstring>
#include <fstream>

#include "app/Logger.h"
#include "platform/Folders.h"
#include "session/MyIniFile.h"
#include "session/TaskSession.h"

bool IsModified(TTaskSession* session) {
    if (session->FileName().empty()) return true;
    std::unique_ptr<TTaskSession> copy = session->NewSameType();
    // Comparing against a fresh load of the file means any edit made since the last save counts as
    // a change.
    copy->LoadFromFile(session->FileName());
    return !session->Equals(copy.get());
}

std::string SessionTitle(TTaskSession* session) {
    if (!session->FileName().empty()) return session->FileName();
    std::string text;
    session->Describe(text);
    return text;
}

std::string TryCreateFile(const std::string& fileName) {
    std::FILE* f = OpenFileOwnerOnly(fileName, false);
    // A failed open reports the errno it left.
    if (!f) return std::strerror(errno);
    bool written = std::fwrite("\r\n", 1, 2, f) == 2;
    // errno is captured right after the write because fclose may overwrite it; when the write
    // failed, the write's error is the one reported.
    int e = errno;
    if (std::fclose(f) != 0 || !written) return std::strerror(written ? errno : e);
    return "";
}

void DumpRecentSession(TTaskSession* session) {
    std::string file;
    try {
        // Any failure here or later is only logged; a dump never stops the caller.
        file = GetAppDataFolder("Sheetmere") + "recent." + session->DefaultExt();
    } catch (const std::exception& e) {
        GlobalLog().Debug(std::string("Cannot dump session file: ") + e.what());
        return;
    }
    std::string error = TryCreateFile(file);
    if (!error.empty()) {
        GlobalLog().Debug("Cannot create template session file \"" + file + "\": " + error);
        return;
    }
    try {
        session->WriteModels(file);
        std::string text;
        // The file is read back so that the log shows exactly what was written.
        ReadWholeFile(file, text);
        GlobalLog().Debug(text);
    } catch (const std::exception& e) {
        GlobalLog().Debug(std::string("Cannot dump session file: ") + e.what());
    }
}

std::string CheckSessionFileName(const std::string& name, const std::string& defaultExt, std::string& result) {
    std::string n = sm::Trim(name);
    result = n;
    // result already holds the trimmed name even when a message is returned.
    if (n.empty()) return "Please choose/enter Sessoin file.";
    if (ExtractFilePath(n).empty()) {
        // Blanks are replaced only in bare names. For example, "my job" becomes the documents
        // folder plus kProductFolder plus "/my_job", then gets ".<defaultExt>".
        for (auto& c : n)
            if (c == ' ') c = '_';
        std::string folder = IncludeTrailingPathDelimiter(GetDocumentsFolder()) + kProductFolder;
        ForceDirectories(folder);
        n = folder + "/" + n;
    }
    if (ExtractFileExt(n).empty()) n += "." + defaultExt;
    result = n;
    // An existing file is accepted untouched; only a new name is probed by creating the file.
    if (FileExists(n)) return "";
    std::string error = TryCreateFile(n);
    if (!error.empty()) return "Can not create Session file \"" + n + "\": " + error + ", please select another file.";
    return "";
}

std::string SaveSessionDescription(TTaskSession* session) {
    return "Save Session (" + sm::StringReplaceAll(SessionTitle(session), "\r\n", "  ") + ")";
}

bool TSessionManager::AskSave(TTaskSession* session) {
    // A blank or unchanged session never triggers the question.
    if (session->IsBlank() || !IsModified(session)) return false;
    return OnAskYesNo && OnAskYesNo("Save changed session now?\r\n" + SessionTitle(session));
}

bool TSessionManager::SaveAs(TTaskSession* session) {
    TSessionSaver saver(session);
    saver.FileName = session->FileName();
    // The dialog starts with the current name, and the session is saved only when the dialog
    // confirms.
    if (OnSaveDialog && OnSaveDialog(saver)) session->SaveToFile(saver.FileName);
    // The result depends on a file existing afterwards. A cancelled dialog therefore still returns
    // true for a session that already has a saved file, and the batch-file hook can run for it
    // too.
    bool exists = !session->FileName().empty() && FileExists(session->FileName());
    if (exists && saver.MakeBatchFile && OnMakeBatchFile) OnMakeBatchFile(session->FileName());
    return exists;
}
