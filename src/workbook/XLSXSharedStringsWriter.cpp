#include "workbook/XLSXSharedStringsWriter.h"

#include <string>
#include <string_view>

#include "platform/WorkPulse.h"
#include "workbook/XLSXNames.h"

namespace {

// Rich text as read, without the blanks and line breaks between its tags (those outside
// the text elements, which carry no text).
std::string WithoutLayoutBlanks(const std::string& xml) {
    std::string r;
    r.reserve(xml.size());
    bool inText = false;
    for (std::size_t i = 0; i < xml.size();) {
        if (xml[i] == '<') {
            std::size_t e = xml.find('>', i);
            if (e == std::string::npos) e = xml.size() - 1;
            std::string_view tag(xml.data() + i, e + 1 - i);
            auto named = [&](std::string_view open) {
                return tag.size() > open.size() && tag.substr(0, open.size()) == open &&
                       (tag[open.size()] == '>' || tag[open.size()] == ' ' || tag[open.size()] == '/');
            };
            if ((named("<t") || named("<x:t")) && tag[tag.size() - 2] != '/') inText = true;
            if (tag == "</t>" || tag == "</x:t>") inText = false;
            r.append(tag);
            i = e + 1;
            continue;
        }
        std::size_t e = xml.find('<', i);
        if (e == std::string::npos) e = xml.size();
        std::string_view text(xml.data() + i, e - i);
        bool blank = text.find_first_not_of(" \t\r\n") == std::string_view::npos;
        if (inText || !blank) r.append(text);
        i = e;
    }
    return r;
}

}  // namespace

void TXLSXSharedStringsWriter::Write(TOpcPackageWriter& pkg, const TXc12DataSST& sst) {
    TXmlWriter& w = pkg.BeginPart("xl/sharedStrings.xml", xlsx::kCtSharedStrings);
    WriteStart(w, sst);
    WriteItems(w, sst, 0, sst.Count());
    WriteEnd(w);
    pkg.EndPart();
}

void TXLSXSharedStringsWriter::WriteStart(TXmlWriter& w, const TXc12DataSST& sst) {
    w.StartElement("sst", TXmlAttributes().Add("xmlns", xlsx::kNsMain).AddInt("count", sst.Count()));
}

void TXLSXSharedStringsWriter::WriteEnd(TXmlWriter& w) { w.EndElement("sst"); }

void TXLSXSharedStringsWriter::WriteItems(TXmlWriter& w, const TXc12DataSST& sst, std::uint32_t first, std::uint32_t last) {
    // Nothing between the tags inside "si" and "r": streaming readers (exceljs) take a
    // line break there for part of the string.
    unsigned sincePulse = 0;  // a thread without a pulse hook: a test only
    for (std::uint32_t i = first; i < last; ++i) {
        WorkPulseEvery4k(sincePulse);
        if (const std::string* rich = sst.RichXml(i)) {
            w.Raw("<si>", 4);
            w.KeptXml(WithoutLayoutBlanks(*rich));
            w.Raw("</si>\r", 6);
        } else {
            w.SharedStringItem(sst.TextAt(i));
        }
    }
}
