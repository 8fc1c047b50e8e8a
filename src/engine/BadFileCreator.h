#pragma once
// The file of rows that could not be written: each rejected row as read from the source,
// comma-separated, so the user can see and repair it. A run without bad rows leaves none.
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

class TDataReader;

// Writes quoted, comma-separated lines in UTF-8 with a byte-order mark.
class TBadFileTextWriter {
public:
    ~TBadFileTextWriter();
    std::string FileName;
    std::string Separator = ",";
    char Quote = '"';
    bool WriteHeader = false;
    std::vector<std::string> FieldNames;

    // Creates missing folders, moves an existing file to ".bak", writes the byte-order
    // mark and the header line when asked. Raises on failure.
    void Open();
    void Close();
    bool IsOpen() const { return FFile != nullptr; }
    void WriteLine(const std::vector<std::string>& values);
    // One value in the file's form: quoted, quotes doubled, CR to a blank, LF dropped.
    static std::string QuoteValue(const std::string& value, char quote);

private:
    void Put(const std::string& text);
    std::FILE* FFile = nullptr;
};

class TBadFileCreator {
public:
    TBadFileCreator();
    ~TBadFileCreator();

    void AttachReader(TDataReader* reader);
    void StartCreate();
    void WriteRow();
    void ReplaceWithText(const std::string& text);
    void Finish();
    bool HasBadRows() const { return FHasBadRows; }
    bool IsOpen() const { return FIsOpen; }
    const std::string& FileName() const { return FFileName; }

private:
    void OpenFile();
    void Close();
    std::string FFileName;
    bool FHasBadRows = false;
    bool FIsOpen = false;
    TDataReader* FReader = nullptr;
    int FColumnCount = 0;
    std::unique_ptr<TBadFileTextWriter> FWriter;
};

// Whether a file could be created or rewritten at that path, without leaving a trace.
bool CanCreateFile(const std::string& path);
