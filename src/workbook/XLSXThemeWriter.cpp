/*
 * Writes a fixed theme part. Write opens the part and emits the colour, font and format schemes
 * through the three helpers. It then closes with empty object-defaults and extra-colour-scheme
 * elements. Nothing depends on the model, so every call writes the same content.
 */
#include "workbook/XLSXThemeWriter.h"

#include <string>
#include <utility>

#include "workbook/XLSXNames.h"

void TXLSXThemeWriter::Write(TOpcPackageWriter& pkg) {
    TXmlWriter& w = pkg.BeginPart("xl/theme/theme1.xml", xlsx::kCtTheme);
    w.StartElement("a:theme", TXmlAttributes().Add("xmlns:a", xlsx::kNsDrawingMain).Add("name", "Office Theme"));
    w.StartElement("a:themeElements");
    WriteColourScheme(w);
    WriteFontScheme(w);
    WriteFormatScheme(w);
    w.EndElement("a:themeElements");
    w.EmptyElement("a:objectDefaults");
    w.EmptyElement("a:extraClrSchemeLst");
    w.EndElement("a:theme");
    pkg.EndPart();
}

void TXLSXThemeWriter::WriteColourScheme(TXmlWriter& w) {
    w.StartElement("a:clrScheme", TXmlAttributes().Add("name", "Office"));
    w.StartElement("a:dk1");
    // The two base colours are system colours, each carrying a fixed RGB value in lastClr
    // alongside.
    w.EmptyElement("a:sysClr", TXmlAttributes().Add("val", "windowText").Add("lastClr", "000000"));
    w.EndElement("a:dk1");
    w.StartElement("a:lt1");
    w.EmptyElement("a:sysClr", TXmlAttributes().Add("val", "window").Add("lastClr", "FFFFFF"));
    w.EndElement("a:lt1");
    // The remaining slots are fixed RGB colours, written in this table's order, which follows the
    // scheme's order after dk1 and lt1.
    const std::pair<const char*, const char*> colours[] = {
        {"a:dk2", "1F497D"},     {"a:lt2", "EEECE1"},     {"a:accent1", "4F81BD"}, {"a:accent2", "C0504D"},
        {"a:accent3", "9BBB59"}, {"a:accent4", "8064A2"}, {"a:accent5", "4BACC6"}, {"a:accent6", "F79646"},
        {"a:hlink", "0000FF"},   {"a:folHlink", "800080"},
    };
    for (const auto& [name, rgb] : colours) {
        w.StartElement(name);
        w.EmptyElement("a:srgbClr", TXmlAttributes().Add("val", rgb));
        w.EndElement(name);
    }
    w.EndElement("a:clrScheme");
}

void TXLSXThemeWriter::WriteFontScheme(TXmlWriter& w) {
    w.StartElement("a:fontScheme", TXmlAttributes().Add("name", "Office"));
    // These are per-script typefaces shared by both font sets; the minor set swaps two of them.
    const std::pair<const char*, const char*> majorScripts[] = {
        {"Jpan", "\xEF\xBC\xAD\xEF\xBC\xB3 \xEF\xBC\xB0\xE3\x82\xB4\xE3\x82\xB7\xE3\x83\x83\xE3\x82\xAF"},
        {"Hang", "\xEB\xA7\x91\xEC\x9D\x80 \xEA\xB3\xA0\xEB\x94\x95"},
        {"Hans", "\xE5\xAE\x8B\xE4\xBD\x93"},
        {"Hant", "\xE6\x96\xB0\xE7\xB4\xB0\xE6\x98\x8E\xE9\xAB\x94"},
        {"Arab", "Times New Roman"},
        {"Hebr", "Times New Roman"},
        {"Thai", "Tahoma"},
        {"Viet", "Times New Roman"},
    };
    for (const char* which : {"a:majorFont", "a:minorFont"}) {
        // The two names are told apart by their fourth character: 'a' in a:majorFont, 'i' in
        // a:minorFont.
        bool major = which[2] == 'm' && which[3] == 'a';
        w.StartElement(which);
        w.EmptyElement("a:latin", TXmlAttributes().Add("typeface", major ? "Cambria" : "Calibri"));
        // The east-Asian and complex-script slots are written with empty typefaces.
        w.EmptyElement("a:ea", TXmlAttributes().Add("typeface", ""));
        w.EmptyElement("a:cs", TXmlAttributes().Add("typeface", ""));
        for (const auto& [script, face] : majorScripts) {
            std::string f = face;
            // In the minor set, Arabic and Hebrew use Arial instead of the table's face; every
            // other script keeps its entry.
            if (!major && (std::string(script) == "Arab" || std::string(script) == "Hebr")) f = "Arial";
            w.EmptyElement("a:font", TXmlAttributes().Add("script", script).Add("typeface", f));
        }
        w.EndElement(which);
    }
    w.EndElement("a:fontScheme");
}

void TXLSXThemeWriter::WriteFormatScheme(TXmlWriter& w) {
    w.StartElement("a:fmtScheme", TXmlAttributes().Add("name", "Office"));
    // Every fill uses the phClr placeholder, so its colour comes from whatever applies the style.
    auto solid = [&w] {
        w.StartElement("a:solidFill");
        w.EmptyElement("a:schemeClr", TXmlAttributes().Add("val", "phClr"));
        w.EndElement("a:solidFill");
    };
    w.StartElement("a:fillStyleLst");
    // Each of the four lists gets three entries: fills, lines, effects and background fills.
    for (int i = 0; i < 3; ++i) solid();
    w.EndElement("a:fillStyleLst");
    w.StartElement("a:lnStyleLst");
    // Widths are in EMU, 12700 per point, giving 0.75, 2 and 3 points.
    for (int width : {9525, 25400, 38100}) {
        w.StartElement("a:ln", TXmlAttributes().AddInt("w", width).Add("cap", "flat").Add("cmpd", "sng").Add("algn", "ctr"));
        solid();
        w.EmptyElement("a:prstDash", TXmlAttributes().Add("val", "solid"));
        w.EndElement("a:ln");
    }
    w.EndElement("a:lnStyleLst");
    w.StartElement("a:effectStyleLst");
    for (int i = 0; i < 3; ++i) {
        w.StartElement("a:effectStyle");
        w.EmptyElement("a:effectLst");  // required, even when empty
        w.EndElement("a:effectStyle");
    }
    w.EndElement("a:effectStyleLst");
    w.StartElement("a:bgFillStyleLst");
    for (int i = 0; i < 3; ++i) solid();
    w.EndElement("a:bgFillStyleLst");
    w.EndElement("a:fmtScheme");
}
