/*
 * Wraps expat: TXmlReader feeds bytes to the parser and passes element starts, ends and text to a
 * TXmlHandler. It checks a maximum nesting depth and refuses any document type declaration. It
 * keeps a stack of namespace declarations in scope, which works the same with or without expat's
 * namespace processing. An exception thrown inside a callback is stored, the parser is stopped,
 * and the exception is rethrown from Check after expat returns, so it never unwinds through
 * expat's C frames. TXmlTreeBuilder turns the callbacks into a TXmlNode tree, and ParseXmlTree
 * joins the two for a whole part.
 */
#include "workbook/XmlReader.h"

#include <expat.h>

#include <cstring>

#include "base/Exception.h"
#include "workbook/XLSXNames.h"

namespace {
// With namespace processing, expat joins URI, local name and prefix with this separator.
constexpr char kSep = '\x01';
constexpr const char* kXmlNs = "http://www.w3.org/XML/1998/namespace";
}  // namespace

// Handles both name forms: "uri<sep>local<sep>prefix" from namespace processing (with no prefix
// part when the name had none), or "prefix:local" without it. The views point into name and live
// only as long as it does.
TXmlName SplitXmlName(const char* name) {
    TXmlName n;
    const char* a = std::strchr(name, kSep);
    if (!a) {
        const char* colon = std::strchr(name, ':');
        if (colon) {
            n.Prefix = std::string_view(name, size_t(colon - name));
            n.Local = colon + 1;
        } else {
            n.Local = name;
        }
        return n;
    }
    n.Uri = std::string_view(name, size_t(a - name));
    const char* b = std::strchr(a + 1, kSep);
    if (!b) {
        n.Local = std::string_view(a + 1);
    } else {
        n.Local = std::string_view(a + 1, size_t(b - a - 1));
        n.Prefix = std::string_view(b + 1);
    }
    return n;
}

std::string_view XmlLocalName(const char* name) {
    const char* a = std::strchr(name, kSep);
    if (!a) {
        const char* colon = std::strchr(name, ':');
        return colon ? colon + 1 : name;
    }
    const char* b = std::strchr(a + 1, kSep);
    return b ? std::string_view(a + 1, size_t(b - a - 1)) : std::string_view(a + 1);
}

// attrs is expat's null-ended name/value array. The match ignores prefix and namespace, and the
// first hit is returned.
const char* XmlFindAttr(const char** attrs, std::string_view local) {
    for (const char** a = attrs; *a; a += 2)
        if (XmlLocalName(a[0]) == local) return a[1];
    return nullptr;
}

std::string TXmlName::Qualified() const {
    if (Prefix.empty()) return std::string(Local);
    std::string s(Prefix);
    s += ':';
    s += Local;
    return s;
}

struct TXmlReader::Impl {
    XML_Parser Parser = nullptr;
};

TXmlReader::TXmlReader(TXmlHandler& handler, std::string partName, int maxDepth, bool namespaces)
    : FImpl(std::make_unique<Impl>()), FHandler(handler), FPartName(std::move(partName)), FMaxDepth(maxDepth),
      FNamespaceAware(namespaces) {
    FImpl->Parser = namespaces ? XML_ParserCreateNS("UTF-8", kSep) : XML_ParserCreate("UTF-8");
    if (!FImpl->Parser) throw Exception("Can not create XML parser");
    // Triplets make expat append the prefix, so the tree can write back names as they were in the
    // file.
    if (namespaces) XML_SetReturnNSTriplet(FImpl->Parser, 1);
    XML_SetUserData(FImpl->Parser, this);
    XML_SetElementHandler(FImpl->Parser, &TXmlReader::OnStart, &TXmlReader::OnEnd);
    XML_SetCharacterDataHandler(FImpl->Parser, &TXmlReader::OnText);
    if (namespaces) XML_SetNamespaceDeclHandler(FImpl->Parser, &TXmlReader::OnNsStart, &TXmlReader::OnNsEnd);
    XML_SetStartDoctypeDeclHandler(FImpl->Parser, &TXmlReader::OnDoctype);
    // Parameter entities are never parsed; OnDoctype also rejects any DOCTYPE.
    XML_SetParamEntityParsing(FImpl->Parser, XML_PARAM_ENTITY_PARSING_NEVER);
}

TXmlReader::~TXmlReader() {
    if (FImpl->Parser) XML_ParserFree(FImpl->Parser);
}

int TXmlReader::Line() const { return int(XML_GetCurrentLineNumber(FImpl->Parser)) + LineOffset; }

// Only the first error is kept. Stopping with XML_FALSE cannot be resumed and makes XML_Parse
// return an error to Check.
void TXmlReader::Fail(std::exception_ptr e) {
    if (!FError) FError = e;
    XML_StopParser(FImpl->Parser, XML_FALSE);
}

void TXmlReader::Check(int status) {
    // The stored callback error is rethrown first, so it wins over expat's own error about the
    // aborted parse.
    if (FError) std::rethrow_exception(FError);
    if (status == XML_STATUS_ERROR) {
        throw Exception("XML error in \"" + FPartName + "\" at line " +
                        std::to_string(Line()) + ": " +
                        XML_ErrorString(XML_GetErrorCode(FImpl->Parser)));
    }
}

void TXmlReader::Feed(const char* data, size_t size) {
    // Expat takes int lengths; feed big buffers in slices.
    while (size > 0) {
        // Slices of at most 2^30 bytes keep the length within int; for example, 3 GiB goes in as
        // three 1 GiB calls. None of them is final.
        size_t n = size > (1u << 30) ? (1u << 30) : size;
        Check(XML_Parse(FImpl->Parser, data, int(n), XML_FALSE));
        data += n;
        size -= n;
    }
}

// Must follow the last Feed: the final empty call makes expat report an unclosed element or a
// missing root.
void TXmlReader::Finish() { Check(XML_Parse(FImpl->Parser, "", 0, XML_TRUE)); }

void TXmlReader::OnStart(void* p, const char* name, const char** attrs) {
    auto* self = static_cast<TXmlReader*>(p);
    // Once an error is stored, every later callback does nothing.
    if (self->FError) return;
    try {
        // Depth is counted before the handler runs. With a maximum of 2, the root is at 1, its
        // child at 2, and a grandchild at 3 fails.
        if (++self->FDepth > self->FMaxDepth)
            throw Exception("XML error in \"" + self->FPartName + "\" at line " + std::to_string(self->Line()) +
                            ": elements nested deeper than " + std::to_string(self->FMaxDepth) + " levels");
        // Without namespace processing, expat passes xmlns attributes as plain attributes, so they
        // are recorded here as declarations. "xmlns" gives the default prefix and "xmlns:p" gives
        // p; other names starting with "xmlns" are not declarations.
        if (!self->FNamespaceAware) {
            for (const char** a = attrs; *a; a += 2) {
                if (std::strncmp(a[0], "xmlns", 5) != 0) continue;
                if (a[0][5] == '\0') self->OnNsStart(self, nullptr, a[1]);
                else if (a[0][5] == ':') self->OnNsStart(self, a[0] + 6, a[1]);
            }
        }
        // This element's declarations are the last FPendingDecls entries. The mark is the scope
        // size before them: with 3 in scope and 2 new, the size is 5 and the mark is 3. FNewDecls
        // is visible only during StartElement.
        self->FNewDecls = self->FPendingDecls;
        self->FNsMarks.push_back(self->FNamespaces.size() - self->FPendingDecls);
        self->FPendingDecls = 0;
        self->FHandler.StartElement(name, attrs);
        self->FNewDecls = 0;
    } catch (...) {
        self->Fail(std::current_exception());
    }
}

void TXmlReader::OnEnd(void* p, const char* name) {
    auto* self = static_cast<TXmlReader*>(p);
    if (self->FError) return;
    try {
        --self->FDepth;
        // EndElement runs while the element's declarations are still in scope, and they are
        // dropped only afterwards.
        self->FHandler.EndElement(name);
        self->FNamespaces.resize(self->FNsMarks.back());
        self->FNsMarks.pop_back();
    } catch (...) {
        self->Fail(std::current_exception());
    }
}

void TXmlReader::OnText(void* p, const char* s, int len) {
    auto* self = static_cast<TXmlReader*>(p);
    if (self->FError) return;
    try {
        // Expat may split one run of text into several calls.
        self->FHandler.Characters(s, len);
    } catch (...) {
        self->Fail(std::current_exception());
    }
}

void TXmlReader::OnNsStart(void* p, const char* prefix, const char* uri) {
    auto* self = static_cast<TXmlReader*>(p);
    self->FNamespaces.emplace_back(prefix ? prefix : "", uri ? uri : "");
    ++self->FPendingDecls;
}

const std::string& TXmlReader::UriOf(std::string_view prefix) const {
    static const std::string none;
    // Searching from the innermost declaration lets an inner declaration shadow an outer one. An
    // unknown prefix gives an empty URI.
    for (auto it = FNamespaces.rbegin(); it != FNamespaces.rend(); ++it)
        if (it->first == prefix) return it->second;
    return none;
}

void TXmlReader::OnNsEnd(void*, const char*) {
    // The closed element's declarations were dropped at its end already.
}

void TXmlReader::OnDoctype(void* p, const char*, const char*, const char*, int) {
    auto* self = static_cast<TXmlReader*>(p);
    self->Fail(std::make_exception_ptr(
        Exception("XML error in \"" + self->FPartName + "\": document type declarations are not allowed")));
}

// ---------------------------------------------------------------------------

namespace {
void FillAttrs(const TXmlReader& reader, TXmlNode& node, const char** attrs) {
    for (const char** a = attrs; *a; a += 2) {
        TXmlName n = SplitXmlName(a[0]);
        // Declarations are skipped here because Start has already copied them from the reader's
        // scope. For a prefixed attribute without namespace processing, the URI comes from that
        // scope; an unprefixed attribute has no namespace and is never a relationship reference.
        if (!reader.NamespaceAware() && (n.Prefix == "xmlns" || (n.Prefix.empty() && n.Local == "xmlns")))
            continue;   // declarations were added from the reader's scope
        TXmlAttr at;
        at.Name = n.Qualified();
        at.Value = a[1];
        std::string_view uri = n.Uri;
        if (!reader.NamespaceAware() && !n.Prefix.empty()) uri = reader.UriOf(n.Prefix);
        at.RelRef = uri == xlsx::kNsRelationships || uri == xlsx::kNsRelationshipsStrict;
        node.Attrs.push_back(std::move(at));
    }
}

void AddDecl(TXmlNode& node, const std::string& prefix, const std::string& uri) {
    std::string name = prefix.empty() ? "xmlns" : "xmlns:" + prefix;
    for (auto& a : node.Attrs)
        if (a.Name == name) {
            a.Value = uri;
            return;
        }
    node.Attrs.push_back({name, uri, false});
}
}  // namespace

void TXmlTreeBuilder::Start(const TXmlReader& reader, const char* name, const char** attrs) {
    auto node = std::make_unique<TXmlNode>();
    node->Name = SplitXmlName(name).Qualified();
    const auto& ns = reader.Namespaces();
    // The root takes every declaration in scope from index SkipOuterDecls on, except a default
    // declaration of the main namespace. Other elements take only those declared on themselves.
    size_t first = FStack.empty() ? SkipOuterDecls : ns.size() - reader.NewDeclarations();
    for (size_t i = first; i < ns.size(); ++i) {
        if (FStack.empty() && ns[i].first.empty() && ns[i].second == xlsx::kNsMain) continue;
        AddDecl(*node, ns[i].first, ns[i].second);
    }
    FillAttrs(reader, *node, attrs);
    TXmlNode* raw = node.get();
    if (FStack.empty()) {
        FRoot = std::move(node);
    } else {
        FStack.back()->Children.push_back(std::move(node));
    }
    // FStack holds raw pointers into the tree owned by FRoot; its top is the parent of the next
    // node.
    FStack.push_back(raw);
}

void TXmlTreeBuilder::Resume(std::unique_ptr<TXmlNode> root) {
    FRoot = std::move(root);
    // Later starts become children of the given root.
    FStack.assign(1, FRoot.get());
}

bool TXmlTreeBuilder::End() {
    FStack.pop_back();
    // True once the root element has closed.
    return FStack.empty();
}

void TXmlTreeBuilder::Text(const char* text, int length) {
    // Text outside the root is dropped, and adjacent chunks are merged into one text node.
    if (FStack.empty()) return;
    auto& kids = FStack.back()->Children;
    if (!kids.empty() && kids.back()->IsText()) {
        kids.back()->Text.append(text, size_t(length));
        return;
    }
    auto t = std::make_unique<TXmlNode>();
    t->Text.assign(text, size_t(length));
    kids.push_back(std::move(t));
}

namespace {
class TTreeHandler : public TXmlHandler {
public:
    TXmlReader* Reader = nullptr;
    TXmlTreeBuilder Builder;
    void StartElement(const char* name, const char** attrs) override { Builder.Start(*Reader, name, attrs); }
    void EndElement(const char*) override { Builder.End(); }
    void Characters(const char* text, int length) override { Builder.Text(text, length); }
};
}  // namespace

std::unique_ptr<TXmlNode> ParseXmlTree(std::string_view text, const std::string& partName, int maxDepth, bool namespaces) {
    TTreeHandler h;
    TXmlReader reader(h, partName, maxDepth, namespaces);
    // Set here because the reader needs the handler first; it must be set before parsing starts.
    h.Reader = &reader;
    reader.Parse(text);
    auto root = h.Builder.Take();
    // A text with no element at all gives no tree.
    if (!root) throw Exception("XML error in \"" + partName + "\": no root element");
    return root;
}
