#pragma once
// A streaming XML reader over Expat with namespace processing. Parts are fed
// chunk by chunk as they are inflated; nothing is kept but the current
// element path, so a sheet of a million rows costs no more memory than one
// row. Document type declarations are refused (no package part has one, and
// they are the door to entity expansion attacks), and the nesting depth is
// bounded.
#include <exception>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "workbook/XmlNode.h"

// An Expat name with namespace triplets: "uri\x01local\x01prefix", or just
// "local" for names in no namespace.
struct TXmlName {
    std::string_view Uri, Local, Prefix;
    std::string Qualified() const;
};
TXmlName SplitXmlName(const char* name);
// The local part only (fast path for the hot loops).
std::string_view XmlLocalName(const char* name);
// The value of the attribute with that local name in Expat's attribute list, or nullptr.
const char* XmlFindAttr(const char** attrs, std::string_view local);

class TXmlHandler {
public:
    virtual ~TXmlHandler() = default;
    // attrs: name, value, name, value, ..., nullptr (names as above)
    virtual void StartElement(const char* name, const char** attrs) = 0;
    virtual void EndElement(const char* name) = 0;
    virtual void Characters(const char* text, int length) {}
};

class TXmlReader {
public:
    static constexpr int DefaultMaxDepth = 256;

    // Without namespace processing names come as written ("x:c"), and the
    // reader tracks the declarations itself (cheaper for the big parts).
    TXmlReader(TXmlHandler& handler, std::string partName, int maxDepth = DefaultMaxDepth, bool namespaces = true);
    ~TXmlReader();
    TXmlReader(const TXmlReader&) = delete;
    TXmlReader& operator=(const TXmlReader&) = delete;

    void Feed(const char* data, size_t size);
    void Finish();
    // Convenience: the whole text at once.
    void Parse(std::string_view text) { Feed(text.data(), text.size()); Finish(); }

    int Line() const;
    // Lines of the part that were read past this reader (added to Line()).
    int LineOffset = 0;
    int Depth() const { return FDepth; }
    const std::string& PartName() const { return FPartName; }
    // Namespace declarations in scope, outermost first ("" is the default
    // namespace); the last NewDeclarations() of them were made on the element
    // whose start is being reported.
    const std::vector<std::pair<std::string, std::string>>& Namespaces() const { return FNamespaces; }
    size_t NewDeclarations() const { return FNewDecls; }
    bool NamespaceAware() const { return FNamespaceAware; }
    // The namespace a prefix is bound to in scope ("" when unbound).
    const std::string& UriOf(std::string_view prefix) const;

private:
    static void OnStart(void* self, const char* name, const char** attrs);
    static void OnEnd(void* self, const char* name);
    static void OnText(void* self, const char* s, int len);
    static void OnNsStart(void* self, const char* prefix, const char* uri);
    static void OnNsEnd(void* self, const char* prefix);
    static void OnDoctype(void* self, const char*, const char*, const char*, int);
    void Fail(std::exception_ptr e);
    void Check(int status);

    struct Impl;
    std::unique_ptr<Impl> FImpl;
    TXmlHandler& FHandler;
    std::string FPartName;
    int FMaxDepth;
    bool FNamespaceAware;
    int FDepth = 0;
    std::vector<std::pair<std::string, std::string>> FNamespaces;
    std::vector<size_t> FNsMarks;   // FNamespaces size before each open element's declarations
    size_t FPendingDecls = 0;
    size_t FNewDecls = 0;
    std::exception_ptr FError;
};

// Builds a TXmlNode subtree from the events of one element. The root gets a
// declaration of every namespace in scope, so it stays valid wherever it is
// written back.
class TXmlTreeBuilder {
public:
    // Declarations made by the outermost elements of the part that the
    // writer declares itself (on the root it writes): not repeated on the
    // captured root. The default namespace bound to SpreadsheetML is never
    // repeated.
    size_t SkipOuterDecls = 0;

    bool Active() const { return !FStack.empty(); }
    // Continues a tree whose root the caller made (its children follow).
    void Resume(std::unique_ptr<TXmlNode> root);
    void Start(const TXmlReader& reader, const char* name, const char** attrs);
    // Returns true when the root element closed; Take() then yields it.
    bool End();
    void Text(const char* text, int length);
    std::unique_ptr<TXmlNode> Take() { return std::move(FRoot); }

private:
    std::unique_ptr<TXmlNode> FRoot;
    std::vector<TXmlNode*> FStack;
};

// Reads a whole (small) XML text into a tree (names as written when
// namespaces is false, as for a raw element the sheet scanner kept).
std::unique_ptr<TXmlNode> ParseXmlTree(std::string_view text, const std::string& partName,
                                       int maxDepth = TXmlReader::DefaultMaxDepth, bool namespaces = true);
